// What the ten grammar tables share: reading the minute fields, the "TEST" marker, clip-name
// ranges for the clip sets, and the two functions each grammar's file defines.
#pragma once

#include "speech/grammars/Grammar.h"

namespace speech {

// The minute fields as the case tables read them, converted to integers.
struct Minutes
{
    int ten = -1; // 0..9; -1 when MinTen is not exactly one digit '0'..'9'
    int one = -1; // 0..9; -1 when MinOne is not exactly one digit '0'..'9'

    // Only tens 0..5 with units 0..9 are minutes. Anything else (a tens digit above 5, an
    // empty field, a blank, a colon, two digits, a non-ASCII digit) is not a valid minute
    // value: the grammar plays nothing for the minutes, and none of the connecting clips
    // that join the hour to the minutes (Da's oclock.wav, Sp's y.wav) either.
    bool valid() const { return ten >= 0 && ten <= 5 && one >= 0 && one <= 9; }
    // Minute 00: some grammars play a clip of their own or nothing at all.
    bool onTheHour() const { return ten == 0 && one == 0; }
    // Minutes that are spoken and are not 00: the connecting clips are played.
    bool spokenPastTheHour() const { return valid() && !onTheHour(); }
};

Minutes readMinutes(const TimeFields &fields);

// The caption "TEST" (exact, case-sensitive) marks a minute test sweep: the hour part of
// every grammar is skipped, the minutes part runs.
bool isTest(const TimeFields &fields);

// The digit d (0..9) as a one-character string.
QString digit(int d);

// Clip names of the two-digit numbers from..to, each followed by suffix:
// numberedClips(1, 12, u"h.wav") is 01h.wav .. 12h.wav.
QStringList numberedClips(int from, int to, QStringView suffix);

// Clip names of the tens digits fromTen..5, each followed by suffix:
// tensClips(1) is 10.wav .. 50.wav, tensClips(3, u"0y.wav") is 30y.wav .. 50y.wav.
QStringList tensClips(int fromTen, QStringView suffix = u"0.wav");

QList<ClipStep> clipsJa(const TimeFields &fields);
QList<ClipStep> clipsEn(const TimeFields &fields);
QList<ClipStep> clipsTa(const TimeFields &fields);
QList<ClipStep> clipsTh(const TimeFields &fields);
QList<ClipStep> clipsIt(const TimeFields &fields);
QList<ClipStep> clipsGe(const TimeFields &fields);
QList<ClipStep> clipsDa(const TimeFields &fields);
QList<ClipStep> clipsRu(const TimeFields &fields);
QList<ClipStep> clipsFr(const TimeFields &fields);
QList<ClipStep> clipsSp(const TimeFields &fields);

// The clip names a voice folder of that grammar holds, in no particular order.
QStringList clipSetJa();
QStringList clipSetEn();
QStringList clipSetTa();
QStringList clipSetTh();
QStringList clipSetIt();
QStringList clipSetGe();
QStringList clipSetDa();
QStringList clipSetRu();
QStringList clipSetFr();
QStringList clipSetSp();

} // namespace speech
