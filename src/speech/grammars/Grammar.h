// The ten grammars as pure functions: for the time fields of one announcement, the ordered
// clips a grammar plays and which of WavFile1..WavFile3 holds each. The window's SpeakXx
// procedures store each path and play it; the voice generator and checker read the clip sets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace speech {

struct TimeFields
{
    QString hourText; // "01".."12"
    QString minTen; // "0".."5"
    QString minOne; // "0".."9"
    QString caption; // lblAMPM: "AM", "PM", or "TEST" during a minute test sweep
};

struct ClipStep
{
    QString name; // clip file name, e.g. "07h.wav"; empty: play WavFile<var> as it stands
    int var = 1; // 1, 2 or 3: the WavFile variable that holds the path
    friend bool operator==(const ClipStep &, const ClipStep &) = default;
};

// The clips of the grammar of typeCode (one of the ten codes; any other code, the empty one
// included, is "Ja"), in the order they are played.
QList<ClipStep> ClipsFor(QStringView typeCode, const TimeFields &fields);

// Every clip name the grammar of typeCode can play, sorted.
QStringList ClipSet(QStringView typeCode);

// The ten type codes in dispatch order.
QStringList GrammarCodes();

} // namespace speech
