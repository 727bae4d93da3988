// Writing tavi01.ini: the records of a settings snapshot, and the atomic save.
#include "settings/SettingsWriter.h"

using namespace Qt::StringLiterals;

namespace settings {

namespace {

void line(QByteArray &out, const QString &text)
{
    QString safe = text;
    safe.replace(u'\n', u' ');
    out.append(safe.toUtf8());
    // A CR that ends the text survives: the reader drops just one before the LF.
    out.append("\r\n");
}

} // namespace

QByteArray writeSettings(const Snapshot &s)
{
    QByteArray out;
    line(out, u"*ClockType"_s);
    line(out, s.clockType);
    line(out, u"*TimeSchedule"_s);
    line(out, s.timeSchedule);
    line(out, u"*TimeAStart"_s);
    line(out, s.timeStart);
    line(out, u"*TimeAEnd"_s);
    line(out, s.timeEnd);
    line(out, u"*TimeInterval"_s);
    line(out, s.timeInterval);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const SlotSetting &slot = s.rows[i];
        const QString stem = QString::fromLatin1(voices::Slots[i].stem);
        // The type follows "oN" directly, so the first seven characters stay the key whatever it
        // holds, and its last two read back as the record's tail; an empty type gives the tail
        // "oN".
        line(out, slot.available ? u'*' + stem + u"oN"_s + slot.type : u'*' + stem + u"oFF"_s);
        // Written even when empty, since the reader takes the next line as the value whatever it
        // is.
        line(out, slot.folder);
    }
    line(out, u"*Language"_s);
    line(out, s.language);
    line(out, u"*AlrmoN"_s);
    line(out, s.alarmOn ? u"oN"_s : u"oFF"_s);
    line(out, u"*AlmTim"_s);
    line(out, s.alarmTime);
    return out;
}

SaveResult saveWhole(const QString &fileName, const QByteArray &bytes, const WriteStep &write)
{
    const FileResult r = replaceFile(fileName, bytes, write);
    // The status shrinks to ok here; only the error text still tells one refusal from another.
    return { r.ok(), r.error };
}

} // namespace settings
