// Test sweeps: every hour or every minute spoken in turn, one by one with a question or
// continuously until stopped.
#include "window/frmTAVI.h"

#include "clock/Clock.h"
#include "clock/ClockTime.h"
#include "clock/MessageBoxes.h"
#include "speech/SweepSteps.h"
#include "window/ClickableLabel.h"
#include "window/Twips.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using speech::SweepKind;

namespace {

constexpr int TestIntervalMs = 300;
constexpr int16_t HourSweepSteps = 24;
constexpr int16_t MinuteSweepSteps = 60;

} // namespace

// While a sweep runs no second one can start: the combined run would restart the tick and
// the Time button under the other sweep's feet.
void frmTAVI::enableSweepEntries(bool enabled)
{
    for (QAction *entry : { mnuHour, mnuHourCont, mnuMin, mnuMinCont })
        entry->setEnabled(enabled);
}

// The alarm frame, opened from the menu while a sweep ran, keeps the tick stopped until its
// own O.K. or Cancel restarts it.
void frmTAVI::restartTick()
{
    if (!fraAlarmSet->isHidden())
        return;
    Timer2->start(app::NextTickDelay(clock().now().time().msec()));
}

// The player's flags, the synthetic time with its fields, and the display of one step.
void frmTAVI::showStep(SweepKind kind, int value)
{
    mmctlWavFile.Wait = false;
    mmctlWavFile.Notify = true;
    TimeText = FormatClockTime(speech::SweepStepText(kind, value));
    MinTen = TimeText.mid(6, 1);
    MinOne = TimeText.mid(7, 1);
    if (kind == SweepKind::Hour)
        HourText = TimeText.mid(3, 2);
    lblAMPM->setText(speech::SweepAmPmCaption(kind, TimeText));
    lblAMPM->adjustSize();
    if (!lblTime->isHidden())
        lblTime->setText(speech::SweepDigitalCaption(kind, TimeText));
    else
        DrawAnalogClock(TimeText);
}

// The clip presets, the voice's type code and the grammar, with voice as the current voice while
// the clips are named; returns when the clips have played or the sweep's Stop cut them short.
void frmTAVI::speakStep(SweepKind kind, const QString &voice)
{
    speakSweepStep([this, kind, voice] {
        const QString kept = m_voice.folder();
        m_voice.setFolder(voice);
        const auto presets = speech::SweepClipPresets(kind, voice, HourText, MinTen, MinOne);
        WavFile1 = presets[0];
        WavFile2 = presets[1];
        WavFile3 = presets[2];
        mmctlWavFile.Notify = true;
        LookUpLangType();
        SpeakByType();
        m_voice.setFolder(kept);
    });
}

// One value after another, each spoken only when the user answers Yes. The one voice drawn
// for Random serves the whole sweep.
void frmTAVI::runOneShotSweep(SweepKind kind)
{
    SavedFolder = m_voice.folder();
    PickRandomVoice();
    const QString drawn = m_voice.folder();
    Timer2->stop();
    enableSweepEntries(false);

    const bool hours = kind == SweepKind::Hour;
    const QString title = hours ? u"Time Test"_s : u"Test"_s;
    for (int value = hours ? 0 : 1; value <= (hours ? 23 : 59); ++value) {
        cmdNowTime->hide();
        showStep(kind, value);
        TestAnswer = boxes().askYesNoCancel(title, lblTime->text());
        if (TestAnswer == MessageBoxes::Yes)
            speakStep(kind, m_voice.folder());
        cmdNowTime->show();
        // Cancel, and any answer that is neither Yes nor No, ends the sweep.
        if (TestAnswer != MessageBoxes::Yes && TestAnswer != MessageBoxes::No)
            break;
    }

    // Unless the user chose another voice meanwhile.
    if (m_voice.folder() == drawn)
        m_voice.setFolder(SavedFolder);
    restartTick();
    enableSweepEntries(true);
}

void frmTAVI::startContinuousSweep(int16_t limit)
{
    TestLimit = limit;
    cmdStopTest->show();
    cmdStopTest->move(app::twips(0), app::twips(960));
    cmdStopTest->raise();
    cmdAlarmStop->raise(); // the alarm's Stop button stays in front of everything
    TestCount = 0;
    tmrTest->setInterval(TestIntervalMs);
    tmrTest->start();
    Timer2->stop();
    cmdNowTime->hide();
    enableSweepEntries(false);
}

// One continuous step: the voice is drawn afresh for each; the voice is put back before the step
// speaks, so that a voice chosen meanwhile stays chosen.
void frmTAVI::continuousStep(SweepKind kind)
{
    SavedFolder = m_voice.folder();
    PickRandomVoice();
    const QString drawn = m_voice.folder();
    m_voice.setFolder(SavedFolder);
    showStep(kind, TestCount);
    speakStep(kind, drawn);
}

void frmTAVI::setupSweeps()
{
    connectEntry(mnuHour, [this] { mnuHour_Click(); });
    connectEntry(mnuMin, [this] { mnuMin_Click(); });
    connectEntry(mnuHourCont, [this] { mnuHourCont_Click(); });
    connectEntry(mnuMinCont, [this] { mnuMinCont_Click(); });
    connect(tmrTest, &QTimer::timeout, this, &frmTAVI::tmrTest_Timer);
    connect(cmdStopTest, &QPushButton::clicked, this, &frmTAVI::cmdStopTest_Click);
}

void frmTAVI::mnuHour_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuHour_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    runOneShotSweep(SweepKind::Hour);
}

void frmTAVI::mnuMin_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuMin_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    runOneShotSweep(SweepKind::Minute);
}

void frmTAVI::mnuHourCont_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuHourCont_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    startContinuousSweep(HourSweepSteps);
}

void frmTAVI::mnuMinCont_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuMinCont_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    startContinuousSweep(MinuteSweepSteps);
}

void frmTAVI::speakSweepStep(const std::function<void()> &gather)
{
    speak(speech::Announcer::Source::Sweep, nullptr, gather);
}

void frmTAVI::tmrTest_Timer()
{
    if (deferWhileBusy(&frmTAVI::tmrTest_Timer))
        return;
    // A firing left over once the sweep has ended finds the timer stopped and does nothing.
    if (!tmrTest->isActive())
        return;
    if (TestCount < TestLimit && !cmdStopTest->isHidden()) {
        // The timer rests while the step speaks, so the 300 ms lie between the end of one
        // step and the start of the next rather than being made up at once.
        tmrTest->stop();
        if (TestLimit == HourSweepSteps)
            TestSpeakHour();
        else if (TestLimit == MinuteSweepSteps)
            TestSpeakMinute();
        ++TestCount;
        tmrTest->start();
        return;
    }
    cmdStopTest->hide();
    tmrTest->stop();
    restartTick();
    cmdNowTime->show();
    enableSweepEntries(true);
}

void frmTAVI::cmdStopTest_Click()
{
    cmdStopTest->hide();
    // The step that speaks is cut; the next tick of the test timer ends the sweep.
    m_announcer->stop();
}

void frmTAVI::TestSpeakHour()
{
    continuousStep(SweepKind::Hour);
}

void frmTAVI::TestSpeakMinute()
{
    continuousStep(SweepKind::Minute);
}
