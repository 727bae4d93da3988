// Reading and writing tavi-options.ini.
#include "options/OptionsFile.h"

#include "settings/TextDecoding.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace options {

namespace {

// The words are those value() accepts for Chime; a change here needs the same change there, or a
// saved chime is not read back.
QString chimeText(Chime c)
{
    switch (c) {
    case Chime::BuiltIn:
        return u"BuiltIn"_s;
    case Chime::Voice:
        return u"Voice"_s;
    case Chime::Off:
        break;
    }
    return u"Off"_s;
}

// True at the first control character, such as a tab or an escape.
bool hasControl(QStringView text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Takes the lines in file order and remembers the section between them. It writes straight into
// the caller's ReadResult, which must outlive it. Each known key sets its option anew, so the last
// of two equal keys wins.
class Parser
{
public:
    Parser(ReadResult &result, const QString &fileName)
        : m_r(result)
        , m_file(fileName)
    {
    }

    void line(int number, QStringView text)
    {
        m_line = number;
        // Trimming also takes the CR that a file with CRLF line ends leaves behind after the split
        // at LF.
        const QStringView t = text.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            return;
        if (t.startsWith(u'[')) {
            // Other sections are left to whoever wrote them, with a word: "[options]" in
            // lower case looks read and is not.
            m_inOptions = t == u"[Options]";
            if (!m_inOptions)
                problem(u"section %1 is not read (only [Options] is)"_s.arg(t));
            return;
        }
        // Lines of foreign sections pass without a word each; their heading was already reported.
        if (!m_inOptions)
            return;
        const qsizetype eq = t.indexOf(u'=');
        // Covers both a line without "=" (-1) and one with nothing before it (0). The split is at
        // the first "=", so "Output=a=b" names the output "a=b".
        if (eq <= 0) {
            problem(u"\"%1\" is no key=value line; skipped"_s.arg(t));
            return;
        }
        value(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
    }

private:
    void problem(const QString &what)
    {
        // Gives "tavi-options.ini:4: ..." for a problem in the fourth line.
        m_r.problems.append(u"%1:%2: %3"_s.arg(m_file).arg(m_line).arg(what));
    }

    void volume(int &target, int fallback, QStringView key, QStringView text)
    {
        bool ok = false;
        // The whole text must be a number: "80" passes, "80%" does not.
        const int v = text.toInt(&ok);
        if (ok && v >= 0 && v <= 100) {
            target = v;
            return;
        }
        // The fallback is the option's default, not the value of an earlier line: 50 followed by
        // 250 ends at 100.
        target = fallback;
        problem(u"%1=%2 is no volume from 0 to 100 %; %3 % is used"_s.arg(key, text).arg(target));
    }

    // Unknown text gives false with ok false, so a caller whose default is true has to put that
    // back itself.
    bool flag(QStringView text, bool *ok)
    {
        *ok = true;
        for (const QStringView yes : { u"true", u"yes", u"on", u"1" }) {
            if (text.compare(yes, Qt::CaseInsensitive) == 0)
                return true;
        }
        for (const QStringView no : { u"false", u"no", u"off", u"0" }) {
            if (text.compare(no, Qt::CaseInsensitive) == 0)
                return false;
        }
        *ok = false;
        return false;
    }

    // Key names must match exactly, in upper and lower case too, while the words for flags and
    // chimes match in any case.
    void value(QStringView key, QStringView text)
    {
        Options &o = m_r.options;
        if (key == u"AnnouncementVolume") {
            volume(o.announcementVolume, Options().announcementVolume, key, text);
        } else if (key == u"AlarmVolume") {
            volume(o.alarmVolume, Options().alarmVolume, key, text);
        } else if (key == u"Output") {
            // The limit counts UTF-16 units, not bytes.
            if (hasControl(text) || text.size() > 1024) {
                o.output.clear();
                problem(u"Output holds no output's name; the desktop's default is used"_s);
            } else {
                o.output = text.toString();
            }
        } else if (key == u"Chime") {
            // Set first, so that unknown text ends at Off, whatever an earlier line chose.
            o.chime = Chime::Off;
            if (text.compare(u"BuiltIn", Qt::CaseInsensitive) == 0)
                o.chime = Chime::BuiltIn;
            else if (text.compare(u"Voice", Qt::CaseInsensitive) == 0)
                o.chime = Chime::Voice;
            else if (text.compare(u"Off", Qt::CaseInsensitive) != 0)
                problem(u"Chime=%1 is none of Off, BuiltIn, Voice; no chime is played"_s.arg(text));
        } else if (key == u"QuietDays") {
            // Starts from no days and adds a bit for each name: "Sat,Sun" sets bits 5 and 6, 0x60.
            // A day named twice changes nothing.
            o.quietDays = 0;
            for (const QStringView name : text.split(u',', Qt::SkipEmptyParts)) {
                if (name.trimmed().isEmpty())
                    continue;
                const int day = dayFromName(name);
                if (day == 0)
                    problem(
                        u"QuietDays: \"%1\" is no day of the week; skipped"_s.arg(name.trimmed()));
                // For an unknown name day is 0 and dayBit() gives no bit, so the other days of the
                // line still count.
                o.quietDays |= dayBit(day);
            }
        } else if (key == u"StartInTray") {
            bool ok = false;
            o.startInTray = flag(text, &ok);
            if (!ok)
                problem(
                    u"StartInTray=%1 is neither true nor false; the window is shown"_s.arg(text));
        } else if (key == u"QuietWhenDoNotDisturb") {
            bool ok = false;
            o.quietWhenDoNotDisturb = flag(text, &ok);
            if (!ok) {
                // The one flag whose default is true: flag() returned false for the bad text,
                // which would let the clock speak during do not disturb.
                o.quietWhenDoNotDisturb = Options().quietWhenDoNotDisturb;
                problem(u"QuietWhenDoNotDisturb=%1 is neither true nor false; the clock is quiet "
                        "while the desktop says do not disturb"_s.arg(text));
            }
        } else if (key == u"PauseMedia") {
            bool ok = false;
            o.pauseMedia = flag(text, &ok);
            if (!ok)
                problem(
                    u"PauseMedia=%1 is neither true nor false; media players are not paused"_s.arg(
                        text));
        } else if (key == u"QuietUntil") {
            o.quietUntil = QDateTime();
            // An empty value is what writeOptions() writes when no quiet time is set, so it is no
            // problem to report.
            if (text.isEmpty())
                return;
            const QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODate);
            // Kept in local time because QuietTime compares its date with today's: 12:00 at
            // +02:00, read where the offset is +01:00, becomes 11:00. An end in the past is
            // accepted here; QuietTime::restore() drops it.
            if (t.isValid())
                o.quietUntil = t.toLocalTime();
            else
                problem(u"QuietUntil=%1 is no date and time; the clock is not quiet"_s.arg(text));
        } else {
            problem(u"unknown key %1; skipped"_s.arg(key));
        }
    }

    ReadResult &m_r;
    QString m_file;
    int m_line = 0;
    bool m_inOptions = true; // keys before any section are taken as well
};

} // namespace

ReadResult parseOptions(QByteArrayView raw, const QString &fileName)
{
    ReadResult result;
    // A file an editor saved as UTF-16 ("Unicode") reads as tavi01.ini does.
    QString why;
    const QString text = settings::decodeKeyValueFile(raw, &why);
    if (!why.isEmpty()) {
        result.problems.append(u"%1 %2; the default options are used"_s.arg(fileName, why));
        // Nothing was parsed yet, so the result still holds the defaults.
        return result;
    }
    Parser parser(result, fileName);
    int number = 0;
    // The split keeps empty lines, so the numbers in the problems agree with those an editor
    // shows, counted from 1.
    for (const QStringView line : QStringView(text).split(u'\n'))
        parser.line(++number, line);
    return result;
}

ReadResult readOptionsFile(const QString &path)
{
    // Used in messages only; the file itself is opened by its path.
    const QString name = QFileInfo(path).fileName();
    QByteArray bytes;
    // Only a regular file is read, checked on its own descriptor: a pipe or a device of that
    // name can neither block start-up nor feed it without end.
    const settings::FileResult read = settings::readRegularFile(path, MaxFileBytes, bytes);
    if (read.ok())
        return parseOptions(bytes, name);
    const QString why = settings::whyNotRead(read, MaxFileBytes);
    ReadResult r;
    r.problems.append(u"%1 %2; the default options are used"_s.arg(name, why));
    // A missing file is not marked unreadable, since there is nothing to protect: the first save
    // may create it. With any other failure ClockOptions::save() refuses to write.
    if (read.status != settings::FileStatus::Absent)
        r.unreadable = why;
    return r;
}

// The file is built from the options alone, so comments, unknown keys and other sections a user
// added are gone after a save.
QByteArray writeOptions(const Options &o)
{
    QStringList days;
    // Days come out Monday first, whatever their order was when read; bits above Sunday's are
    // ignored.
    for (int day = 1; day <= 7; ++day) {
        if (o.quietDays & dayBit(day))
            days.append(dayKey(day));
    }
    // With its offset from UTC, so that an hour that comes twice at a clock change is read
    // back as the one meant.
    const QString until = o.quietUntil.isValid()
        ? o.quietUntil.toOffsetFromUtc(o.quietUntil.offsetFromUtc()).toString(Qt::ISODate)
        : QString();
    QString text = u"; The clock's options; tavi01.ini holds its settings.\n"
                   "[Options]\n"_s;
    // Each key is spelled as value() compares it. A new option needs a line here and a branch
    // there, or it is lost at the next start.
    text += u"AnnouncementVolume=%1\n"_s.arg(o.announcementVolume);
    text += u"AlarmVolume=%1\n"_s.arg(o.alarmVolume);
    // Control characters would break the line; a server never names an output with them.
    text += u"Output=%1\n"_s.arg(settings::oneLine(o.output));
    text += u"Chime=%1\n"_s.arg(chimeText(o.chime));
    text += u"QuietDays=%1\n"_s.arg(days.join(u','));
    text += u"StartInTray=%1\n"_s.arg(o.startInTray ? u"true"_s : u"false"_s);
    text += u"QuietUntil=%1\n"_s.arg(until);
    text += u"QuietWhenDoNotDisturb=%1\n"_s.arg(o.quietWhenDoNotDisturb ? u"true"_s : u"false"_s);
    text += u"PauseMedia=%1\n"_s.arg(o.pauseMedia ? u"true"_s : u"false"_s);
    return text.toUtf8();
}

settings::SaveResult saveOptionsFile(const QString &path, const Options &options)
{
    // The text is complete in memory before the save begins, so building it cannot leave a
    // half-written file.
    return settings::saveWhole(path, writeOptions(options));
}

} // namespace options
