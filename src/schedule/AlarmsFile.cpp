// Reading and writing tavi-alarms.ini.
#include "schedule/AlarmsFile.h"

#include "settings/SafeFile.h"
#include "settings/TextDecoding.h"

#include <QFileInfo>
#include <array>

using namespace Qt::StringLiterals;

namespace schedule {

namespace {

// Turns the alarms file's bytes into alarm entries, kept sections and problem lines, and turns
// entries and kept sections back into bytes. Reading decodes the whole text, then feeds it line by
// line to a Parser, which gathers one section at a time and files it when the next header or the
// end arrives. Every complaint goes into the result instead of stopping the parse. The two day
// tables are indexed by bit number, Monday first, and serve both directions, so their order must
// match AlarmDays.
const std::array<QStringView, 7> DayKeys{ u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" };
const std::array<QStringView, 7> DayNames{ u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
    u"Friday", u"Saturday", u"Sunday" };

// The match is case-sensitive and needs at least one digit after the word: "Alarm12" passes, while
// "Alarm", "alarm1" and "Alarm1b" do not.
bool isAlarmSection(QStringView name)
{
    if (!name.startsWith(u"Alarm") || name.size() == 5)
        return false;
    for (const QChar c : name.sliced(5)) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Fed the lines in order, with finish() called once more after the last. It writes into the
// caller's result through a reference, so that result must outlive it.
class Parser
{
public:
    Parser(AlarmsRead &result, const QString &fileName)
        : m_r(result)
        , m_file(fileName)
    {
    }

    void line(int number, QStringView raw)
    {
        m_line = number;
        QStringView t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // The section before must be filed first, since the lines below overwrite all its
            // state.
            finish();
            m_section = t.sliced(1, t.size() - 2).trimmed().toString();
            // The lines are gathered as they stood, less the carriage returns, because only
            // finish() knows whether the section will be kept instead of becoming an alarm.
            m_lines = QStringList{ raw.toString().remove(u'\r') };
            m_open = true;
            m_understood = isAlarmSection(m_section);
            m_alarm = AlarmEntry();
            m_alarm.section = m_section;
            m_timeSet = false;
            if (!m_understood)
                problem(u"section [%1] is no alarm; kept as it is"_s.arg(m_section));
            return;
        }
        if (!m_open) {
            if (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#'))
                problem(u"\"%1\" stands before any [AlarmN] section; dropped"_s.arg(t));
            return;
        }
        // Appended before any test, so that a kept section also retains its blank lines, comments
        // and malformed lines.
        m_lines.append(raw.toString().remove(u'\r'));
        if (!m_understood || t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            return;
        const qsizetype eq = t.indexOf(u'=');
        // Covers both a missing equals sign (-1) and an empty key (0).
        if (eq <= 0) {
            problem(u"\"%1\" is no key=value line; skipped"_s.arg(t));
            return;
        }
        value(t.first(eq).trimmed(), t.sliced(eq + 1).trimmed());
    }

    void finish()
    {
        // Nothing is open before the first header or in an empty file, so the call does nothing
        // there.
        if (!m_open)
            return;
        m_open = false;
        // Dropping m_understood sends the section to the kept list below, so its text survives a
        // save although it yields no alarm. A Time line that could not be read counts as missing
        // too.
        if (m_understood && !m_timeSet) {
            problem(u"[%1] has no Time=HH:MM; the section is kept as it is and does not ring"_s.arg(
                m_section));
            m_understood = false;
        }
        if (m_understood)
            m_r.alarms.append(m_alarm);
        else
            m_r.kept.append(m_lines.join(u'\n'));
    }

private:
    void problem(const QString &what)
    {
        m_r.problems.append(u"%1:%2: %3"_s.arg(m_file).arg(m_line).arg(what));
    }

    // Stores the number only when it parses and lies within low and high, both included. Otherwise
    // the fallback replaces even a value read from an earlier line with the same key: Snooze=61
    // gives 9.
    void number(int &target, int fallback, int low, int high, QStringView key, QStringView text)
    {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok && n >= low && n <= high) {
            target = n;
            return;
        }
        target = fallback;
        problem(
            u"%1=%2 is no number from %3 to %4; %5 is used"_s.arg(key, text).arg(low).arg(high).arg(
                fallback));
    }

    void value(QStringView key, QStringView text)
    {
        AlarmEntry &a = m_alarm;
        const AlarmEntry defaults;
        if (key == u"Time") {
            const QTime t = QTime::fromString(text.toString(), u"HH:mm"_s);
            // The length test insists on both hour digits, so "7:30" with its four characters is
            // refused. A refused time leaves one read earlier in the section standing.
            if (t.isValid() && text.size() == 5) {
                a.time = t;
                m_timeSet = true;
            } else {
                problem(u"Time=%1 is no time of day HH:MM"_s.arg(text));
            }
        } else if (key == u"Enabled") {
            if (text == u"1")
                a.enabled = true;
            else if (text == u"0")
                a.enabled = false;
            else
                problem(u"Enabled=%1 is neither 1 nor 0; the alarm is on"_s.arg(text));
        } else if (key == u"Days") {
            days(text);
        } else if (key == u"Label") {
            a.label = text.toString();
        } else if (key == u"Voice") {
            a.voice = text.toString();
        } else if (key == u"Sound") {
            a.sound = text.toString();
        } else if (key == u"Snooze") {
            number(a.snoozeMinutes, defaults.snoozeMinutes, 1, 60, key, text);
        } else if (key == u"Ramp") {
            number(a.rampSeconds, defaults.rampSeconds, 0, 120, key, text);
        } else if (key == u"Repeat") {
            number(a.repeats, defaults.repeats, 1, 999, key, text);
        } else {
            problem(u"unknown key %1; skipped"_s.arg(key));
        }
    }

    void days(QStringView text)
    {
        AlarmEntry &a = m_alarm;
        // Starting afresh makes a repeated Days line replace the earlier one instead of adding to
        // it.
        a.days = EveryDay;
        a.once = false;
        if (text.isEmpty())
            return;
        if (text.compare(u"Once", Qt::CaseInsensitive) == 0) {
            a.once = true;
            return;
        }
        AlarmDays days = 0;
        // Each name sets its own bit, so "Mon, friday" gives 0x01 | 0x10 = 0x11, and naming a day
        // twice changes nothing.
        for (const QStringView part : text.split(u',')) {
            const QStringView name = part.trimmed();
            int found = -1;
            for (int d = 0; d < 7; ++d) {
                if (name.compare(DayKeys[size_t(d)], Qt::CaseInsensitive) == 0
                    || name.compare(DayNames[size_t(d)], Qt::CaseInsensitive) == 0)
                    found = d;
            }
            if (found < 0)
                problem(u"Days: \"%1\" is no day of the week; skipped"_s.arg(name));
            else
                days |= AlarmDays(1u << found);
        }
        // Not one day read: every day, as an empty list.
        a.days = days ? days : EveryDay;
    }

    AlarmsRead &m_r;
    QString m_file;
    int m_line = 0;
    bool m_open = false;
    bool m_understood = false;
    bool m_timeSet = false;
    QString m_section;
    QStringList m_lines;
    AlarmEntry m_alarm;
};

} // namespace

// The inverse of Parser::days: 0x11 gives "Mon,Fri", which reads back as the same bits. Once is
// tested first because such an alarm still carries day bits.
QString daysText(AlarmDays days, bool once)
{
    if (once)
        return u"Once"_s;
    if ((days & EveryDay) == EveryDay)
        return QString();
    QStringList keys;
    for (int d = 0; d < 7; ++d) {
        if (days & (1u << d))
            keys.append(DayKeys[size_t(d)].toString());
    }
    return keys.join(u',');
}

// Bits 0 to 4 make 0x1f and bits 5 and 6 make 0x60, the two sets with a phrase of their own; other
// sets are listed by full name.
QString describeAlarm(const AlarmEntry &alarm)
{
    QString days;
    if (alarm.once) {
        days = u"once"_s;
    } else if ((alarm.days & EveryDay) == EveryDay) {
        days = u"every day"_s;
    } else if (alarm.days == 0x1f) {
        days = u"Monday to Friday"_s;
    } else if (alarm.days == 0x60) {
        days = u"Saturday and Sunday"_s;
    } else {
        QStringList names;
        for (int d = 0; d < 7; ++d) {
            if (alarm.days & (1u << d))
                names.append(DayNames[size_t(d)].toString());
        }
        days = names.join(u", "_s);
    }
    QString text = alarm.time.toString(u"HH:mm"_s);
    if (!alarm.label.isEmpty())
        text += u' ' + alarm.label;
    return text + u", "_s + days + (alarm.enabled ? u", on"_s : u", off"_s);
}

AlarmsRead parseAlarms(QByteArrayView bytes, const QString &fileName)
{
    AlarmsRead result;
    // As the options file: UTF-8, or UTF-16 as an editor saves "Unicode".
    QString why;
    const QString text = settings::decodeKeyValueFile(bytes, &why);
    // A non-empty reason is the sign of failure. It is also stored in unreadable, which tells this
    // case from a file that simply holds no alarms.
    if (!why.isEmpty()) {
        result.problems.append(u"%1 %2; no alarms are read from it"_s.arg(fileName, why));
        result.unreadable = why;
        return result;
    }
    Parser parser(result, fileName);
    int number = 0;
    // The lines are views into text, which must therefore live until the loop ends. Empty lines
    // are split off as well, so the numbers in problem lines match the file's.
    for (const QStringView line : QStringView(text).split(u'\n'))
        parser.line(++number, line);
    // No header follows the last section, so without this call it would be lost.
    parser.finish();
    return result;
}

AlarmsRead readAlarmsFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray bytes;
    const settings::FileResult read = settings::readRegularFile(path, MaxAlarmsFileBytes, bytes);
    if (read.ok())
        return parseAlarms(bytes, name);
    AlarmsRead r;
    if (read.status == settings::FileStatus::Absent)
        return r; // no file, no alarms: nothing to say
    r.unreadable = settings::whyNotRead(read, MaxAlarmsFileBytes);
    r.problems.append(
        u"%1 %2; no alarms are read from it, and it is not written over"_s.arg(name, r.unreadable));
    return r;
}

QByteArray writeAlarms(const QList<AlarmEntry> &alarms, const QStringList &kept)
{
    QString text = u"; The clock's alarms beside the one of tavi01.ini.\n"_s;
    for (const AlarmEntry &a : alarms) {
        text += u"\n[%1]\n"_s.arg(a.section);
        text += u"Time=%1\n"_s.arg(a.time.toString(u"HH:mm"_s));
        text += u"Enabled=%1\n"_s.arg(a.enabled ? u"1"_s : u"0"_s);
        text += u"Days=%1\n"_s.arg(daysText(a.days, a.once));
        text += u"Label=%1\n"_s.arg(settings::oneLine(a.label));
        // Only one of the two keys is written: a sound is played instead of speech, so the voice
        // matters only without one.
        if (!a.sound.isEmpty())
            text += u"Sound=%1\n"_s.arg(settings::oneLine(a.sound));
        else
            text += u"Voice=%1\n"_s.arg(settings::oneLine(a.voice));
        text += u"Snooze=%1\n"_s.arg(a.snoozeMinutes);
        text += u"Ramp=%1\n"_s.arg(a.rampSeconds);
        text += u"Repeat=%1\n"_s.arg(a.repeats);
    }
    // Kept sections follow all the alarms, wherever they stood before. One that ended in a blank
    // line already ends with a newline after joining, and gets no second one.
    for (const QString &section : kept) {
        text += u'\n' + section;
        if (!section.endsWith(u'\n'))
            text += u'\n';
    }
    return text.toUtf8();
}

// Writes whatever it is given, without looking at the file already there; a caller must itself
// heed the unreadable reason from readAlarmsFile before saving.
settings::SaveResult saveAlarmsFile(
    const QString &path, const QList<AlarmEntry> &alarms, const QStringList &kept)
{
    return settings::saveWhole(path, writeAlarms(alarms, kept));
}

} // namespace schedule
