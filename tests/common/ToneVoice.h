// A voice folder for sound tests: every clip is a sine tone of a frequency of its own, so a
// recording of the sound server tells which clips were heard, in which order, for how long.
#pragma once

#include <QString>
#include <QStringList>

class ToneVoice
{
public:
    // clipNames as the grammars ask for them ("07h.wav"); clipMs is each clip's length.
    ToneVoice(QString folder, QStringList clipNames, int clipMs = 120, int sampleRate = 44100);

    // Creates the folder and writes every clip as a 16-bit mono WAV; false if any write failed.
    bool write() const;
    // Hz; 0 for a name that is not one of the clips.
    double frequencyOf(const QString &clipName) const;
    // The clip whose tone is closest to frequency (Hz), or an empty string when none is
    // within half the spacing between neighbouring tones.
    QString clipNear(double frequency) const;

    QStringList clipNames() const { return m_clipNames; }
    int clipMs() const { return m_clipMs; }
    int sampleRate() const { return m_sampleRate; }
    QString folder() const { return m_folder; }
    // The path of a clip in the folder, with the platform's separator.
    QString pathOf(const QString &clipName) const;

    // Tones are spaced by this ratio from 300 Hz up: 3.5 % apart, wide enough for a tone's
    // pitch measured from a recording to name its clip, and 80 clips stay under 5 kHz.
    static constexpr double Spacing = 1.035;
    static constexpr double LowestHz = 300.0;
    static constexpr double Amplitude = 0.5; // of full scale

private:
    QString m_folder;
    QStringList m_clipNames;
    int m_clipMs;
    int m_sampleRate;
};
