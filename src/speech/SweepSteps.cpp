// The test sweeps' synthetic times, display captions and clip presets.
#include "speech/SweepSteps.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace speech {

QString SweepStepText(SweepKind kind, int value)
{
    if (kind == SweepKind::Hour)
        return u"%1:00:00"_s.arg(qBound(0, value, 23), 2, 10, QLatin1Char('0'));
    return u"00:%1:00"_s.arg(qBound(0, value, 59), 2, 10, QLatin1Char('0'));
}

QString SweepAmPmCaption(SweepKind kind, QStringView timeText)
{
    return kind == SweepKind::Hour ? timeText.left(2).toString() : u"TEST"_s;
}

QString SweepDigitalCaption(SweepKind kind, QStringView timeText)
{
    // 1-based positions 4-8 (hh:mm) and 7-8 (mm) of the time string
    return (kind == SweepKind::Hour ? timeText.mid(3, 5) : timeText.mid(6, 2)).toString();
}

std::array<QString, 3> SweepClipPresets(SweepKind kind, const QString &folder,
    const QString &hourText, const QString &minTen, const QString &minOne)
{
    const QString base = folder + u'\\';
    return { kind == SweepKind::Hour ? base + hourText + u"h.wav"_s : u"TEST"_s,
        base + minTen + u"0.wav"_s, base + u'0' + minOne + u"m.wav"_s };
}

} // namespace speech
