// The test sweeps' steps as pure functions: the synthetic time of a step, what the display
// shows for it, and the clip paths it presets before the grammar runs.
#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace speech {

enum class SweepKind { Hour, Minute };

// The input time text of a step: "07:00:00" for hour 7, "00:05:00" for minute 5 (every minute
// step lies in hour 0). A value outside 0..23 (hours) or 0..59 (minutes) is clamped into it,
// so the text is always a time of day.
QString SweepStepText(SweepKind kind, int value);

// The AM/PM label's caption for a step's time string: "AM"/"PM" for an hour, the test marker
// "TEST" for a minute (the grammars then skip the hour).
QString SweepAmPmCaption(SweepKind kind, QStringView timeText);

// The digital label's caption for a step's time string: "hh:mm" for an hour, "mm" for a minute.
QString SweepDigitalCaption(SweepKind kind, QStringView timeText);

// WavFile1..WavFile3 as a step presets them: folder, a backslash and the clip name, joined with
// nothing between; a minute step puts the literal "TEST" into WavFile1.
std::array<QString, 3> SweepClipPresets(SweepKind kind, const QString &folder,
    const QString &hourText, const QString &minTen, const QString &minOne);

} // namespace speech
