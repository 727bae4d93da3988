// Test sweeps: every hour or every minute spoken in turn, one by one with a question or
// continuously until stopped.
#include "app/frmTAVI.h"

#include "app/ClickableLabel.h"
#include "app/Clock.h"
#include "app/ClockTime.h"
#include "app/MessageBoxes.h"
#include "app/Twips.h"
#include "speech/SweepSteps.h"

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

// While a sweep runs no second one can start: the combined run would restart the tick and
// the Time button under the other sweep's feet.
void enableSweepEntries(frmTAVI &w, bool enabled)
{
    for (QAction *entry : { w.mnuHour, w.mnuHourCont, w.mnuMin, w.mnuMinCont })
        entry->setEnabled(enabled);
}

// The alarm frame, opened from the menu while a sweep ran, keeps the tick stopped until its
// own O.K. or Cancel restarts it.
void restartTick(frmTAVI &w)
{
    if (!w.fraAlarmSet->isHidden())
        return;
    w.Timer2->start(app::NextTickDelay(w.clock().now().time().msec()));
}

// The player's flags, the synthetic time with its fields, and the display of one step.
void showStep(frmTAVI &w, SweepKind kind, int value)
{
    w.mmctlWavFile.Wait = false;
    w.mmctlWavFile.Notify = true;
    w.TimeText = w.FormatClockTime(speech::SweepStepText(kind, value));
    w.MinTen = w.TimeText.mid(6, 1);
    w.MinOne = w.TimeText.mid(7, 1);
    if (kind == SweepKind::Hour)
        w.HourText = w.TimeText.mid(3, 2);
    w.lblAMPM->setText(speech::SweepAmPmCaption(kind, w.TimeText));
    w.lblAMPM->adjustSize();
    if (!w.lblTime->isHidden())
        w.lblTime->setText(speech::SweepDigitalCaption(kind, w.TimeText));
    else
        w.DrawAnalogClock(w.TimeText);
}

// The clip presets, the voice's type code and the grammar, with voice as Folder while the clips
// are named; returns when the clips have played or the sweep's Stop cut them short.
void speakStep(frmTAVI &w, SweepKind kind, const QString &voice)
{
    w.speakSweepStep([&w, kind, voice] {
        const QString kept = std::exchange(w.Folder, voice);
        const auto presets
            = speech::SweepClipPresets(kind, w.Folder, w.HourText, w.MinTen, w.MinOne);
        w.WavFile1 = presets[0];
        w.WavFile2 = presets[1];
        w.WavFile3 = presets[2];
        w.mmctlWavFile.Notify = true;
        w.LookUpLangType();
        w.SpeakByType();
        w.Folder = kept;
    });
}

// One value after another, each spoken only when the user answers Yes. The one voice drawn
// for Random serves the whole sweep.
void runOneShotSweep(frmTAVI &w, SweepKind kind)
{
    w.SavedFolder = w.Folder;
    w.PickRandomVoice();
    const QString drawn = w.Folder;
    w.Timer2->stop();
    enableSweepEntries(w, false);

    const bool hours = kind == SweepKind::Hour;
    const QString title = hours ? u"Time Test"_s : u"Test"_s;
    for (int value = hours ? 0 : 1; value <= (hours ? 23 : 59); ++value) {
        w.cmdNowTime->hide();
        showStep(w, kind, value);
        w.TestAnswer = w.boxes().askYesNoCancel(title, w.lblTime->text());
        if (w.TestAnswer == MessageBoxes::Yes)
            speakStep(w, kind, w.Folder);
        w.cmdNowTime->show();
        // Cancel, and any answer that is neither Yes nor No, ends the sweep.
        if (w.TestAnswer != MessageBoxes::Yes && w.TestAnswer != MessageBoxes::No)
            break;
    }

    // Unless the user chose another voice meanwhile.
    if (w.Folder == drawn)
        w.Folder = w.SavedFolder;
    restartTick(w);
    enableSweepEntries(w, true);
}

void startContinuousSweep(frmTAVI &w, int16_t limit)
{
    w.TestLimit = limit;
    w.cmdStopTest->show();
    w.cmdStopTest->move(app::twips(0), app::twips(960));
    w.cmdStopTest->raise();
    w.cmdAlarmStop->raise(); // the alarm's Stop button stays in front of everything
    w.TestCount = 0;
    w.tmrTest->setInterval(TestIntervalMs);
    w.tmrTest->start();
    w.Timer2->stop();
    w.cmdNowTime->hide();
    enableSweepEntries(w, false);
}

// One continuous step: the voice is drawn afresh for each; Folder is put back before the step
// speaks, so that a voice chosen meanwhile stays chosen.
void continuousStep(frmTAVI &w, SweepKind kind)
{
    w.SavedFolder = w.Folder;
    w.PickRandomVoice();
    const QString drawn = std::exchange(w.Folder, w.SavedFolder);
    showStep(w, kind, w.TestCount);
    speakStep(w, kind, drawn);
}

} // namespace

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
    runOneShotSweep(*this, SweepKind::Hour);
}

void frmTAVI::mnuMin_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuMin_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    runOneShotSweep(*this, SweepKind::Minute);
}

void frmTAVI::mnuHourCont_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuHourCont_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    startContinuousSweep(*this, HourSweepSteps);
}

void frmTAVI::mnuMinCont_Click()
{
    if (deferWhileBusy(&frmTAVI::mnuMinCont_Click))
        return; // a sweep asked for while the clock speaks begins once it has spoken
    startContinuousSweep(*this, MinuteSweepSteps);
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
    restartTick(*this);
    cmdNowTime->show();
    enableSweepEntries(*this, true);
}

void frmTAVI::cmdStopTest_Click()
{
    cmdStopTest->hide();
    // The step that speaks is cut; the next tick of the test timer ends the sweep.
    m_announcer->stop();
}

void frmTAVI::TestSpeakHour()
{
    continuousStep(*this, SweepKind::Hour);
}

void frmTAVI::TestSpeakMinute()
{
    continuousStep(*this, SweepKind::Minute);
}
