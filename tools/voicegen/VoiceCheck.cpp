// Checking a voice folder against the clip set of its grammar.
#include "VoiceCheck.h"

#include "ClipAudio.h"
#include "speech/grammars/Grammar.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace voicegen {

QStringList clipsAt(const QString &typeCode, QTime time)
{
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
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QTime time(minute / 60, minute % 60);
        if (clipsAt(typeCode, time).contains(clip))
            return time.toString(u"HH:mm"_s);
    }
    return {};
}

QString clipFile(const QString &folder, const QString &clip)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(clip)).isFile())
        return dir.filePath(clip);
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &name : files) {
        if (name.compare(clip, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

CheckReport checkVoice(const QString &folder, const QString &typeCode)
{
    CheckReport report;
    for (const QString &clip : speech::ClipSet(typeCode)) {
        const QString file = clipFile(folder, clip);
        if (file.isEmpty()) {
            const QString when = firstTimeNeeding(typeCode, clip);
            report.missing.append(when.isEmpty() ? clip : u"%1 (played at %2)"_s.arg(clip, when));
            continue;
        }
        const ClipInfo info = inspectWav(file);
        if (!info.problem.isEmpty())
            report.unplayable.append(u"%1: %2"_s.arg(QFileInfo(file).fileName(), info.problem));
        else
            ++report.present;
    }
    return report;
}

} // namespace voicegen
