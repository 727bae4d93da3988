// The main window of the clock: the view of the schedule, the alarm, the current voice and
// the announcer. It builds the controls and menus, forwards input to the model and shows its
// state. Its handlers are defined by subject in the frmTAVI_*.cpp files beside this one.
#pragma once

#include "schedule/Alarm.h"
#include "schedule/AlarmsFile.h"
#include "schedule/Schedule.h"
#include "speech/Announcer.h"
#include "speech/SweepSteps.h"
#include "voices/CurrentVoice.h"
#include "voices/SlotTable.h"
#include "window/ClockWindow.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class ClickableLabel;
class Clock;
class MessageBoxes;
class SoundOutput;
class frmLanSet;
namespace alarms {
class Ringer;
}
namespace app {
class Notices;
class SpokenWord;
} // namespace app
namespace display {
class AnalogFace;
}

// What is left of the multimedia control: the flags the announcement steps set, and the
// file name the hidden Open button sets. The sound itself goes through SoundOutput.
struct WavPlayerControl
{
    bool Notify = false;
    bool Wait = true;
    QString FileName;
};

// The time fields and clip paths an announcement works with, and the face and sweep state, as
// the window holds them: for tests and the tray to read.
struct ClockFields
{
    QString TimeText; // "PM 01:13:28", the time last spoken or shown
    QString HourText; // "01".."12"
    QString MinTen;
    QString MinOne;
    int16_t Hour24 = 0;
    int16_t Hour12 = 0;
    QString WavFile1; // the clip paths the grammars set
    QString WavFile2;
    QString WavFile3;
    int16_t LastSecond = 0; // the second of the last tick that did something
    float HourAngle = 0; // the hands, in radians from twelve o'clock
    float MinuteAngle = 0;
    float SecondAngle = 0;
    int16_t CenterX = 0; // the face's centre in the picture, pixels
    int16_t CenterY = 0;
    float TwoPi = 0;
    int16_t TestAnswer = 0; // the last answer of a one-by-one sweep
    int16_t TestCount = 0; // steps of the continuous sweep made
    int16_t TestLimit = 0; // and to make
    QString SavedFolder; // the voice a sweep puts back
};

class frmTAVI : public QMainWindow, public app::ClockWindow
{
    Q_OBJECT
public:
    // Builds the window as designed and runs the start-up sequence; show() it afterwards.
    frmTAVI(Clock &clock, SoundOutput &sound, MessageBoxes &boxes, QWidget *parent = nullptr);
    ~frmTAVI() override;

    // ClockWindow
    speech::Announcer::Result speakNow(speech::Announcer::Source source) override
    {
        return speakTimeNow(source);
    }
    bool isShown() const override { return !isHidden(); }
    void setShown(bool shown) override;
    void end() override { mnuEnd_Click(); }
    QString toolTipText(const QString &note) const override;
    QIcon icon() const override { return windowIcon(); }
    void showQuietNote(const QString &note) override;
    bool isRinging() const override;
    void snoozeAlarm() override;

    // The model this window shows.
    schedule::Schedule &schedule() { return m_schedule; }
    schedule::Alarm &alarm() { return m_alarm; }
    voices::CurrentVoice &voice() { return m_voice; }
    // The alarms of tavi-alarms.ini, rung by this window.
    alarms::Ringer &ringer() const { return *m_ringer; }
    // Every announcement of the clock is made by this one object.
    speech::Announcer &announcer() const { return *m_announcer; }
    // What the user is told without asking: a voice that could not speak, say.
    app::Notices &notices() const { return *m_notices; }
    Clock &clock() const { return m_clock; }
    MessageBoxes &boxes() const { return m_boxes; }
    SoundOutput &sound() const { return m_sound; }
    // Asked before each interval and alarm announcement; none by default. Not owned.
    void setAnnouncementGate(AnnouncementGate *gate) { m_announcer->setGate(gate); }

    ClockFields fields() const;
    // The flags and file name the announcement steps and the hidden Open button set.
    WavPlayerControl &player() { return mmctlWavFile; }
    // The Setting menu, where the options add their entries.
    QMenu *settingMenu() const { return mnuSetting; }
    // The clock stands still: "tavi --say" speaks once and shows nothing.
    void stopTick();
    // The eight interval entries in table order: Nothing, 1hour, 1min .. 30min.
    std::array<QAction *, 8> intervalEntries() const;

    // Speaks the current time as the Time button does, for the tray and "tavi --say": nothing
    // (Busy) while another announcement is made or the Time button is not there to press.
    speech::Announcer::Result speakTimeNow(speech::Announcer::Source source);
    bool isBusy() const { return m_announcer->isBusy(); }
    // The current local time of day as an input time text ("H:mm:ss").
    QString currentTimeText() const;
    // Asks the program to end (End, End(Save Setting), the close box).
    void endProgram();

    // The clock and its menus.
    QString FormatClockTime(const QString &timeText);
    void ShowDateCaption();
    void Timer2_Timer();
    void mnuInfo_Click();
    void mnuEnd_Click();
    void mnuEndSaveSet_Click();

    // The digital and analog presentation.
    void LayoutAnalogFace();
    void DrawAnalogClock(const QString &timeString);
    void mnuDigital_Click();
    void mnuAnalog_Click();
    void Picture1_Click();
    void lblTime_Click();

    // The clip player, the announcements, the grammars, the test sweeps.
    void PlayWav(const QString &path);
    void cmdTest_Click();
    void cmdOpen_Click();
    void cmdNowTime_Click();
    void cmdAlarmTime_Click();
    void PickRandomVoice();
    void LookUpLangType();
    void SpeakByType();
    void SpeakJa();
    void SpeakEn();
    void SpeakTa();
    void SpeakTh();
    void SpeakIt();
    void SpeakGe();
    void SpeakDa();
    void SpeakRu();
    void SpeakFr();
    void SpeakSp();
    // The time fields and clip paths a grammar or a replay starts from, as an earlier
    // announcement would have left them.
    void presetWords(const QString &hourText, const QString &minTen, const QString &minOne,
        const std::array<QString, 3> &wavFiles);
    void mnuHour_Click();
    void mnuMin_Click();
    void mnuHourCont_Click();
    void mnuMinCont_Click();
    void tmrTest_Timer();
    void cmdStopTest_Click();
    void TestSpeakHour();
    void TestSpeakMinute();

    // The voice slots, the Language menu and list, the Language Setting dialog.
    void HideAllVoiceMenus();
    void EnableVoiceSlot(int16_t slot, const QString &folder);
    void ShowRandomEntry(const QString &caption);
    // Click of a Language menu entry: slot 0..28, or voices::RandomEntry for mnuUser00.
    void mnuVoice_Click(int entry);
    void mnuLanguage_Click();
    void cmbLanguage_Click();
    void cmbLanguage_Change();
    void mnuLangSet_Click();
    // The ten type codes into each of the dialog's type lists.
    void FillTypeLists();

    // tavi01.ini.
    void ReadSettingsFile();
    void ApplySetting(const QString &key, const QString &value, const QString &tail);
    // Returns false, after telling the user, when the file could not be written whole.
    bool WriteSettingsFile();
    void mnuSaveSet_Click();
    // Whether the settings differ from what tavi01.ini held when it was last read or written.
    bool settingsChanged() const;
    // The desktop session ends: changed settings are saved without a question (none can be
    // asked then); a failure goes to standard error.
    void saveChangedSettings();

    // The interval, the schedule window and the alarm.
    // Click of an interval entry, by table index (0 Nothing, 1 1hour, 2 1min .. 7 30min).
    void mnuInterval_Click(int entry);
    void mnuTimeAnounce_Click();
    void lblTimeInterval_Click();
    void cmbTimeInt_Click();
    void cmbTimeInt_Change();
    void Combo1_Click(int index);
    void Combo1_Change(int index);
    void lblTimeSchedule_Click();
    // The hour lists filled with "0".."23", the schedule's hours taken from their texts.
    void FillHourLists();
    // The alarm and interval tests of a tick, for its time string t.
    void AlarmTest(const QString &t);
    void IntervalTest(const QString &t);
    void mnuAlarmTime_Click();
    void lblAlarmTime_Click();
    void cmdAlrmOK_Click();
    void cmdAlarmCancel_Click();
    void mnuAlarmOn_Click();
    void cmdAlarmTest_Click();
    void tmrAlarmInt_Timer();
    void cmdAlarmStop_Click();
    // Setting ▸ Alarms…: the alarms listed and edited.
    void mnuAlarms_Click();
    // One announcement of a further alarm at level (a part of the alarm volume): its sound, or
    // the time in its voice.
    speech::Announcer::Result speakAlarm(const schedule::AlarmEntry &alarm, double level);
    // The clock's own alarm snoozed with S or the tray rings again after this long.
    static constexpr int DefinedSnoozeMinutes = 9;

signals:
    // An alarm (the clock's own or a further one) began or stopped ringing.
    void ringingChanged(bool ringing);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The Language Setting dialog is part of this view: it reads and sets the slots.
    friend class frmLanSet;

    void buildWindow();
    void buildMenus();
    void Form_Load();
    void placeTick(int msecOfSecond);
    void prepareForNextSecond();
    // Before a second with an announcement the tick fires this much early (ms) and waits for
    // the second on the clock: a timer lands up to 2 ms past its time.
    static constexpr int TickLeadMs = 2;
    // The clips an announcement of the current voice would play at timeText ("PM 01:13:28"), as
    // far as they can be known before it is made.
    QStringList clipsAt(const QString &timeText) const;
    // The type code of the current voice's slot; the last one looked up when it is in no slot.
    QString langTypeOfFolder() const;
    // The AM/PM label from a time string, resized only when it changes.
    void showAmPm(const QString &timeString);
    // Each subject connects its controls' signals to its handlers and the model to the view.
    void setupDisplay();
    void setupSpeech();
    void setupSweeps();
    void setupVoices();
    void setupSettings();
    void setupSchedule();
    void setupAccessibility();
    void setupAlarms();
    // The Stop cover and the key S as the alarms ring.
    void showRinging();
    // The tick's look at the further alarms, and at the clock's own alarm's snooze.
    void lookAtAlarms(const QDateTime &now);
    // The alarm's label, menu mark and check box as the alarm stands.
    void showAlarm();
    // The schedule label's description as the schedule stands.
    void describeSchedule();
    // Says what for a few seconds in the caption, before the date.
    void tellInCaption(const QString &what);
    // A timer that falls due during an announcement is not run then; it runs once right after,
    // if it still runs then (handlers call this first and return when it answers true). So
    // does a sweep asked for meanwhile.
    bool deferWhileBusy(void (frmTAVI::*handler)());
    // Connects a menu entry's Click. A checkable entry's mark is put back first, so the
    // handler sees the marks as they were before the click and sets them itself.
    void connectEntry(QAction *entry, std::function<void()> handler);
    // One announcement of source: gather names its clips; a clip that cannot be played is
    // told as a notice. The Time button that started it (if any) is hidden meanwhile.
    speech::Announcer::Result speak(
        speech::Announcer::Source source, QPushButton *button, const std::function<void()> &gather);
    // The clips of the current time, as the Time button speaks them.
    void gatherTimeNow();
    // The clips of the grammar of typeCode for the current time fields, each path stored in its
    // WavFile variable just before it is played.
    void speakGrammar(QStringView typeCode);
    // What the notice of an unplayable clip says: the voice, grammar and time last gathered.
    void tellUnplayable(const QList<speech::Announcer::ClipProblem> &problems);
    QByteArray settingsBytes() const; // tavi01.ini as the writer would write it now
    // Why tavi01.ini is not to be written over, for the user; empty when it may be.
    QString unreadSaveRefusal() const;

    // The test sweeps.
    void enableSweepEntries(bool enabled);
    void restartTick();
    void showStep(speech::SweepKind kind, int value);
    void speakStep(speech::SweepKind kind, const QString &voice);
    void runOneShotSweep(speech::SweepKind kind);
    void startContinuousSweep(int16_t limit);
    void continuousStep(speech::SweepKind kind);
    // One step of a sweep: gather names its clips.
    void speakSweepStep(const std::function<void()> &gather);

    QWidget *central = nullptr; // client area below the menu bar; places are relative to it
    ClickableLabel *lblAMPM = nullptr;
    ClickableLabel *lblTime = nullptr;
    display::AnalogFace *Picture1 = nullptr;
    ClickableLabel *lblAlarmTime = nullptr;
    QComboBox *cmbLanguage = nullptr;
    ClickableLabel *lblTimeInterval = nullptr;
    ClickableLabel *lblTimeSchedule = nullptr;
    QPushButton *cmdNowTime = nullptr;
    QComboBox *cmbTimeInt = nullptr;
    std::array<QComboBox *, 2> Combo1{}; // start and end hour of the schedule window
    QGroupBox *fraAlarmSet = nullptr;
    QLineEdit *txtAlarmTime = nullptr;
    QCheckBox *chkAlarmOn = nullptr;
    QLabel *Label1 = nullptr; // "alarm ON" beside chkAlarmOn
    QPushButton *cmdAlrmOK = nullptr;
    QPushButton *cmdAlarmCancel = nullptr;
    QPushButton *cmdAlarmTime = nullptr;
    QPushButton *cmdAlarmStop = nullptr;
    QPushButton *cmdStopTest = nullptr;
    QPushButton *cmdAlarmTest = nullptr; // never shown; its Click is the alarm start
    QPushButton *cmdTest = nullptr; // never shown; replays the last clips
    QPushButton *cmdOpen = nullptr; // never shown; picks a WAV file
    WavPlayerControl mmctlWavFile;
    QTimer *Timer2 = nullptr;
    QTimer *tmrAlarmInt = nullptr;
    QTimer *tmrTest = nullptr;
    frmLanSet *LanSet = nullptr; // frmLanSet, owned by this window

    QMenu *mnuFile = nullptr;
    QAction *mnuLangSet = nullptr;
    QAction *mnuSaveSet = nullptr;
    QAction *mnuInfo = nullptr;
    QAction *mnuEndSaveSet = nullptr;
    QAction *mnuEnd = nullptr;
    QMenu *mnuLanguage = nullptr;
    std::array<QAction *, voices::SlotCount> mnuSlot{}; // mnuProgramer .. mnuUser20, by slot
    QAction *mnuSeparation2 = nullptr;
    QAction *mnuUser00 = nullptr; // the Random entry
    QMenu *mnuSetting = nullptr;
    QMenu *mnuTimeAnounce = nullptr;
    QAction *mnuNothing = nullptr;
    QAction *mnu0Min = nullptr; // "1hour"
    QAction *mnu1Min = nullptr;
    QAction *mnu2Min = nullptr;
    QAction *mnu5Min = nullptr;
    QAction *mnu10Min = nullptr;
    QAction *mnu15Min = nullptr;
    QAction *mnu30Min = nullptr;
    QMenu *mnuAlamSet = nullptr;
    QAction *mnuAlarmOn = nullptr;
    QAction *mnuAlarmTime = nullptr;
    QAction *mnuAlarms = nullptr;
    QMenu *mnuTest = nullptr;
    QAction *mnuHour = nullptr;
    QAction *mnuHourCont = nullptr;
    QAction *mnuMin = nullptr;
    QAction *mnuMinCont = nullptr;
    QMenu *mnuType = nullptr;
    QAction *mnuAnalog = nullptr;
    QAction *mnuDigital = nullptr;

    QString WavFile1;
    QString WavFile2;
    QString WavFile3;
    QString TimeText;
    QString HourText;
    QString MinTen;
    QString MinOne;
    int16_t Hour24 = 0;
    int16_t Hour12 = 0;
    float HourAngle = 0;
    float MinuteAngle = 0;
    float SecondAngle = 0;
    int16_t LastSecond = 0;
    QString SavedFolder; // the voice a sweep puts back
    int16_t TestAnswer = 0;
    int16_t TestCount = 0;
    int16_t TestLimit = 0;
    int16_t CenterX = 0;
    int16_t CenterY = 0;
    float TwoPi = 0;

    Clock &m_clock;
    SoundOutput &m_sound;
    MessageBoxes &m_boxes;
    schedule::Schedule m_schedule;
    schedule::Alarm m_alarm;
    voices::CurrentVoice m_voice;
    speech::Announcer *m_announcer = nullptr;
    alarms::Ringer *m_ringer = nullptr;
    QShortcut *m_snoozeKey = nullptr;
    QDateTime m_definedSnoozedUntil; // when the clock's own alarm rings again after a snooze
    bool m_ending = false;
    bool m_tickAhead = false; // the tick armed is early
    app::Notices *m_notices = nullptr;
    QString m_gatheredVoice; // the voice folder, grammar and time of the clips last gathered
    QString m_gatheredCode;
    QString m_gatheredTime;
    QByteArray m_fileSettings; // the settings as tavi01.ini was last read or written
    QString m_unreadableSettings; // why the tavi01.ini there could not be read at start
    QTimer *m_savedCaption = nullptr; // puts the date caption back after a word in it
    QString m_quietNote; // why interval announcements are quiet, as last shown
    app::SpokenWord *m_spoken = nullptr; // confirmations a screen reader speaks
};
