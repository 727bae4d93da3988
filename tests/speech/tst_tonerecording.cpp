// The analysis behind the sound tests: recordings built here sample by sample are cut into
// the tones they hold, so a fault in the player is not hidden by a fault in the measuring.
#include "MonitorRecorder.h"
#include "ToneVoice.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Each data row lists the pieces of a recording next to the names, starts and durations that must
// come out of it. The pieces go through render, then MonitorRecorder::analyse cuts the samples
// into segments and clipSequence names them. One ToneVoice gives the pitches to render and reads
// them back, so both directions must share the same name list. The lookup from pitch to name has a
// test of its own, with pitches slightly and clearly off.
struct Piece
{
    QString clip; // empty: silence
    double ms;
};

// Tones start at an odd phase, as clips joined in a stream do.
std::vector<float> render(const QList<Piece> &pieces, const ToneVoice &voice)
{
    std::vector<float> x;
    // Silent pieces advance the phase too: after a leading silence the first tone starts at 2.6
    // and a tone joined to it at 4.5. The wave therefore jumps at a seam instead of running on
    // smoothly.
    double phase = 0.7;
    for (const Piece &p : pieces) {
        // Rounding each piece to whole samples shifts a seam by at most half a sample per piece,
        // far below the 3 ms that analyse() allows.
        const auto n = size_t(std::llround(p.ms * MonitorRecorder::Rate / 1000));
        const double f = p.clip.isEmpty() ? 0 : voice.frequencyOf(p.clip);
        for (size_t i = 0; i < n; ++i)
            x.push_back(p.clip.isEmpty()
                    ? 0.0f
                    : float(0.5
                        * std::sin(
                            phase + 2 * std::numbers::pi * f * double(i) / MonitorRecorder::Rate)));
        phase += 1.9;
    }
    return x;
}

} // namespace

class tst_ToneRecording : public QObject
{
    Q_OBJECT

private slots:
    void analyse_data();
    void analyse();
    void clipNearIsTheInverse();
};

void tst_ToneRecording::analyse_data()
{
    QTest::addColumn<QList<Piece>>("pieces");
    // The three lists run in parallel, one entry per expected clip; analyse() reads them with the
    // same index.
    QTest::addColumn<QStringList>("clips");
    QTest::addColumn<QList<double>>("starts");
    QTest::addColumn<QList<double>>("durations"); // of sound, holes not counted
    // A start is the sum of all pieces before it, silence included: 50, 50 + 120 = 170, 170 + 120
    // = 290.
    QTest::newRow("three joined tones")
        << QList<Piece>{ { {}, 50 }, { u"c"_s, 120 }, { u"a"_s, 120 }, { u"e"_s, 90 }, { {}, 50 } }
        << QStringList{ u"c"_s, u"a"_s, u"e"_s } << QList<double>{ 50, 170, 290 }
        << QList<double>{ 120, 120, 90 };
    QTest::newRow("neighbouring tones joined")
        << QList<Piece>{ { {}, 20 }, { u"a"_s, 100 }, { u"b"_s, 100 }, { u"a"_s, 100 }, { {}, 20 } }
        << QStringList{ u"a"_s, u"b"_s, u"a"_s } << QList<double>{ 20, 120, 220 }
        << QList<double>{ 100, 100, 100 };
    QTest::newRow("highest tones joined")
        << QList<Piece>{ { {}, 20 }, { u"y"_s, 60 }, { u"z"_s, 60 }, { {}, 20 } }
        << QStringList{ u"y"_s, u"z"_s } << QList<double>{ 20, 80 } << QList<double>{ 60, 60 };
    QTest::newRow("tones with a pause")
        << QList<Piece>{ { {}, 20 }, { u"b"_s, 80 }, { {}, 30 }, { u"d"_s, 80 }, { {}, 20 } }
        << QStringList{ u"b"_s, u"d"_s } << QList<double>{ 20, 130 } << QList<double>{ 80, 80 };
    // The 21 ms hole splits nothing: c is one clip of 70 + 50 = 120 ms. It still takes up time, so
    // d starts at 20 + 70 + 21 + 50 = 161.
    QTest::newRow("a short hole inside a tone")
        << QList<Piece>{ { {}, 20 }, { u"c"_s, 70 }, { {}, 21 }, { u"c"_s, 50 }, { u"d"_s, 80 },
               { {}, 20 } }
        << QStringList{ u"c"_s, u"d"_s } << QList<double>{ 20, 161 } << QList<double>{ 120, 80 };
    // The last 3 ms belong to the tone before the hole, 117 + 3 = 120, and must not become a
    // second clip.
    QTest::newRow("a tail one cycle late")
        << QList<Piece>{ { {}, 20 }, { u"e"_s, 117 }, { {}, 21 }, { u"e"_s, 3 }, { {}, 100 } }
        << QStringList{ u"e"_s } << QList<double>{ 20 } << QList<double>{ 120 };
    // Counterpart of the hole row: 40 ms of silence, not 21, separates two clips even when the
    // pitch is the same.
    QTest::newRow("a tone again after a pause is two")
        << QList<Piece>{ { {}, 20 }, { u"b"_s, 80 }, { {}, 40 }, { u"b"_s, 80 }, { {}, 20 } }
        << QStringList{ u"b"_s, u"b"_s } << QList<double>{ 20, 140 } << QList<double>{ 80, 80 };
    QTest::newRow("silence") << QList<Piece>{ { {}, 300 } } << QStringList{} << QList<double>{}
                             << QList<double>{};
    QTest::newRow("a click is no clip") << QList<Piece>{ { {}, 100 }, { u"z"_s, 1 }, { {}, 100 } }
                                        << QStringList{} << QList<double>{} << QList<double>{};
}

void tst_ToneRecording::analyse()
{
    QFETCH(QList<Piece>, pieces);
    QFETCH(QStringList, clips);
    QFETCH(QList<double>, starts);
    QFETCH(QList<double>, durations);
    QStringList names;
    for (char c = 'a'; c <= 'z'; ++c)
        names << QString(QChar(c));
    const ToneVoice voice(u"unused"_s, names);
    const auto segments = MonitorRecorder::analyse(render(pieces, voice));
    // Names are compared first because a mismatch ends the test here, before the loop indexes the
    // expected lists by segment.
    QCOMPARE(MonitorRecorder::clipSequence(segments, voice), clips);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Within 3 ms (two half periods of the lowest tone, where a seam can hide): well
        // inside the 10 ms the player is held to.
        QVERIFY2(std::abs(segments[i].durationMs - durations[i]) <= 3,
            qPrintable(u"%1 lasted %2 ms"_s.arg(clips[i]).arg(segments[i].durationMs)));
        QVERIFY2(std::abs(segments[i].startMs - starts[i]) <= 3,
            qPrintable(u"%1 began at %2 ms"_s.arg(clips[i]).arg(segments[i].startMs)));
    }
}

void tst_ToneRecording::clipNearIsTheInverse()
{
    // The folder name is only a label, as no clip is written; the lookup needs just the names.
    const ToneVoice voice(u"unused"_s, { u"07h.wav"_s, u"40.wav"_s, u"05m.wav"_s });
    for (const QString &clip : voice.clipNames()) {
        QCOMPARE(voice.clipNear(voice.frequencyOf(clip)), clip);
        // A measured pitch is never exact, so 1.2 % off must still find the clip.
        QCOMPARE(voice.clipNear(voice.frequencyOf(clip) * 1.012), clip);
    }
    // A pitch 5 % below the lowest tone belongs to no clip, and the lookup must say so with an
    // empty name instead of the nearest one.
    QCOMPARE(voice.clipNear(ToneVoice::LowestHz / 1.05), QString());
    QCOMPARE(voice.clipNear(voice.frequencyOf(u"05m.wav"_s) * 1.05), QString());
    QCOMPARE(voice.clipNear(0), QString());
}

QTEST_GUILESS_MAIN(tst_ToneRecording)
#include "tst_tonerecording.moc"
