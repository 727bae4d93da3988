// Checking a voice folder against the clip set of its grammar.
#include "VoiceCheck.h"

#include "speech/ClipDecoder.h"
#include "speech/ClipPath.h"
#include "speech/grammars/Grammar.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace voicegen {

QStringList clipsAt(const QString &typeCode, QTime time)
{
    // Hours 0 and 12 both leave remainder 0 and are spoken as 12. So 00:05 gives the fields "12",
    // "0", "5", "AM", and 13:47 gives "01", "4", "7", "PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const speech::TimeFields fields{ u"%1"_s.arg(hour12, 2, 10, QChar(u'0')),
        QString::number(time.minute() / 10), QString::number(time.minute() % 10),
        time.hour() < 12 ? u"AM"_s : u"PM"_s };
    QStringList names;
    for (const speech::ClipStep &step : speech::ClipsFor(typeCode, fields))
        names.append(step.name);
    return names;
}

QString firstTimeNeeding(const QString &typeCode, const QString &clip)
{
    // Tries the 1440 minutes in clock order, so the first hit is the earliest time; minute 754,
    // for example, is 12:34. The scan is long, but checkVoice runs it only for a missing clip.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QTime time(minute / 60, minute % 60);
        if (clipsAt(typeCode, time).contains(clip))
            return time.toString(u"HH:mm"_s);
    }
    return {};
}

namespace {

QString clipPath(const QString &folder, const QString &clip)
{
    return folder + u'\\' + clip;
}

} // namespace

QString clipFile(const QString &folder, const QString &clip)
{
    return speech::resolveClipPath(clipPath(folder, clip));
}

QString clipProblem(const QString &folder, const QString &clip)
{
    // The decoder takes the same clips whatever stream format it is asked for; the clock's
    // usual one is used.
    const speech::DecodeResult r = speech::decodeClip(clipPath(folder, clip), {});
    // A decoding failure comes first. A clip over the length limit still decodes, so it needs its
    // own test to count as a problem.
    if (!r.ok())
        return r.problem;
    if (r.cutOff)
        return u"longer than %1 s: only its first %1 s play"_s.arg(speech::ClipLimitSeconds);
    return {};
}

CheckReport checkVoice(const QString &folder, const QString &typeCode)
{
    CheckReport report;
    for (const QString &clip : speech::ClipSet(typeCode)) {
        const QString file = clipFile(folder, clip);
        // An absent clip is settled here, before decoding, so each clip of the set lands in
        // exactly one of missing, unplayable or present.
        if (file.isEmpty()) {
            const QString when = firstTimeNeeding(typeCode, clip);
            report.missing.append(when.isEmpty() ? clip : u"%1 (played at %2)"_s.arg(clip, when));
            continue;
        }
        const QString problem = clipProblem(folder, clip);
        if (!problem.isEmpty())
            report.unplayable.append(u"%1: %2"_s.arg(QFileInfo(file).fileName(), problem));
        else
            ++report.present;
    }
    return report;
}

} // namespace voicegen
