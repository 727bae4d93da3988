// The main window as designed, the start-up sequence, the clock tick and the File menu's
// End, End(Save Setting) and Info.
#include "window/frmTAVI.h"

#include "alarms/Ringer.h"
#include "clock/Clock.h"
#include "clock/ClockTime.h"
#include "clock/MessageBoxes.h"
#include "schedule/Interval.h"
#include "speech/SoundOutput.h"
#include "window/AccessibleInterfaces.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/Fonts.h"
#include "window/Notices.h"
#include "window/TrayIcon.h"
#include "window/Twips.h"
#include "window/frmLanSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void colour(QWidget *w, QColor text, QColor background)
{
    QPalette p = w->palette();
    if (text.isValid()) {
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Text, text);
    }
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::Button, background);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

// A label with the sunken "fixed single" border.
ClickableLabel *label(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *l = new ClickableLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setGeometry(place);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setGeometry(place);
    return b;
}

QComboBox *combo(QWidget *parent, const char *name, const QString &text, QRect place)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr); // a typed text is taken as typed, never completed
    c->setGeometry(place);
    c->setEditText(text);
    return c;
}

QAction *entry(QMenu *menu, const char *name, const QString &caption, bool checkable = false)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

} // namespace

frmTAVI::frmTAVI(Clock &clock, SoundOutput &sound, MessageBoxes &boxes, QWidget *parent)
    : QMainWindow(parent)
    , m_clock(clock)
    , m_sound(sound)
    , m_boxes(boxes)
{
    app::installAccessibleInterfaces(); // before the first widget asks for its interface
    setObjectName(u"frmTAVI"_s);
    setFont(app::uiFace()); // the same face on every desktop
    m_notices = new app::Notices(this);
    m_announcer = new speech::Announcer(m_sound, this);
    buildWindow();
    buildMenus();
    setupDisplay();
    setupSpeech();
    setupSweeps();
    setupVoices();
    setupSettings();
    setupSchedule();
    setupAlarms();
    setupAccessibility();
    Form_Load();
}

frmTAVI::~frmTAVI()
{
    // Children are destroyed after this body: a combo box losing the focus then would still
    // report a Click to handlers of a window that is gone.
    for (QObject *child : findChildren<QObject *>())
        child->blockSignals(true);
}

void frmTAVI::buildWindow()
{
    using app::twipsRect;
    setWindowTitle(u"TAVI 1.07"_s);
    setWindowIcon(QIcon(u":/tavi/tavi.svg"_s));
    // The hints take effect only with CustomizeWindowHint: without it the desktop shows a
    // maximise button on the fixed-size window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);

    central = new QWidget(this);
    central->setObjectName(u"central"_s);
    setCentralWidget(central);

    const QColor blue(0, 0, 255), white(255, 255, 255), navy(0, 0, 128), red(255, 0, 0);

    lblAMPM = label(central, "lblAMPM", u"AM/PM"_s, twipsRect(0, 0, 1110, 345));
    lblAMPM->setFont(app::serifFace(14.25, true, true));
    colour(lblAMPM, blue, white);
    lblAMPM->adjustSize(); // sizes itself to its text

    lblTime = label(central, "lblTime", u"00:00:00"_s, twipsRect(0, 360, 3400, 555));
    lblTime->setAlignment(Qt::AlignCenter);
    lblTime->setFont(app::serifFace(24, true, true));
    colour(lblTime, blue, white);

    lblAlarmTime = label(central, "lblAlarmTime", u"alarm OFF"_s, twipsRect(0, 960, 615, 495));
    lblAlarmTime->setAlignment(Qt::AlignCenter);
    lblAlarmTime->setWordWrap(true);
    colour(lblAlarmTime, red, white);

    cmbLanguage = combo(central, "cmbLanguage", QString(), twipsRect(2040, 960, 1215, 300));

    // Designed at 960 and 1095 wide, where "Time Interval  Nothing" fits in no legible face:
    // it reaches left into the free room beside the alarm label, ending where it did.
    lblTimeInterval = label(
        central, "lblTimeInterval", u"Time Interval  1min"_s, twipsRect(645, 1320, 1410, 255));
    lblTimeInterval->setAlignment(Qt::AlignCenter);
    colour(lblTimeInterval, navy, white);

    lblTimeSchedule
        = label(central, "lblTimeSchedule", u"  Start  End"_s, twipsRect(2040, 1320, 1215, 255));
    colour(lblTimeSchedule, QColor(), white);

    cmdNowTime = button(central, "cmdNowTime", u"Time"_s, twipsRect(0, 1560, 885, 375));
    cmdNowTime->setFont(app::sansFace(14.25, true));
    colour(cmdNowTime, QColor(), QColor(192, 192, 192));
    cmdNowTime->setDefault(true);

    cmbTimeInt = combo(central, "cmbTimeInt", QString(), twipsRect(960, 1560, 1095, 300));
    cmbTimeInt->addItems({ u"Nothing"_s, u"1hour"_s, u"1min"_s, u"2min"_s, u"5min"_s, u"10min"_s,
        u"15min"_s, u"30min"_s });
    cmbTimeInt->setEditText(u"Combo1"_s);

    Combo1[0] = combo(central, "Combo1_0", u"6"_s, twipsRect(2040, 1560, 615, 300));
    Combo1[1] = combo(central, "Combo1_1", u"18"_s, twipsRect(2640, 1560, 615, 300));

    cmdAlarmTest = button(central, "cmdAlarmTest", u"AlarmTest"_s, twipsRect(3480, 4080, 975, 255));
    cmdAlarmTest->hide();
    cmdTest = button(central, "cmdTest", u"Test"_s, twipsRect(4440, 1320, 540, 330));
    cmdTest->hide();
    cmdOpen = button(central, "cmdOpen", u"Open"_s, twipsRect(5040, 1320, 540, 330));
    cmdOpen->hide();

    // Front to back: cmdAlarmStop, cmdStopTest, fraAlarmSet, Picture1, the rest; a later
    // sibling lies in front of an earlier one.
    Picture1 = new display::AnalogFace(central);
    Picture1->setObjectName(u"Picture1"_s);
    Picture1->setGeometry(twipsRect(720, 0, 1300, 1300));
    Picture1->hide();

    fraAlarmSet = new QGroupBox(u"24hors Style"_s, central);
    fraAlarmSet->setObjectName(u"fraAlarmSet"_s);
    colour(fraAlarmSet, QColor(), QColor(192, 255, 255));
    txtAlarmTime = new QLineEdit(u"Text1"_s, fraAlarmSet);
    txtAlarmTime->setObjectName(u"txtAlarmTime"_s);
    txtAlarmTime->setGeometry(twipsRect(120, 240, 975, 270));
    chkAlarmOn = new QCheckBox(u"Check1"_s, fraAlarmSet);
    chkAlarmOn->setObjectName(u"chkAlarmOn"_s);
    chkAlarmOn->setGeometry(twipsRect(120, 600, 255, 180));
    colour(chkAlarmOn, QColor(), QColor(192, 255, 255));
    Label1 = new QLabel(u"alarm ON"_s, fraAlarmSet);
    Label1->setObjectName(u"Label1"_s);
    Label1->setGeometry(twipsRect(360, 600, 855, 195));
    Label1->setAlignment(Qt::AlignCenter);
    colour(Label1, QColor(), QColor(192, 255, 192));
    cmdAlrmOK = button(fraAlarmSet, "cmdAlrmOK", u"O.K."_s, twipsRect(0, 840, 495, 255));
    cmdAlarmCancel
        = button(fraAlarmSet, "cmdAlarmCancel", u"Cencel"_s, twipsRect(600, 840, 735, 255));
    cmdAlarmTime = button(fraAlarmSet, "cmdAlarmTime", u"Time"_s, twipsRect(240, 1200, 855, 255));
    fraAlarmSet->hide();

    // Both Stop buttons are "shown" from the start, but outside the shrunk window.
    cmdStopTest = button(central, "cmdStopTest", u"Stop"_s, twipsRect(5160, 3000, 2535, 615));
    cmdStopTest->setFont(app::sansFace(20.25, true));
    cmdStopTest->setFocusPolicy(Qt::NoFocus);
    cmdAlarmStop = button(central, "cmdAlarmStop", u"Stop"_s, twipsRect(3480, 4560, 2415, 615));
    cmdAlarmStop->setFont(app::sansFace(24, true));
    cmdAlarmStop->setFocusPolicy(Qt::NoFocus);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &frmTAVI::Timer2_Timer);
    tmrAlarmInt = new QTimer(this);
    tmrAlarmInt->setObjectName(u"tmrAlarmInt"_s);
    tmrAlarmInt->setTimerType(Qt::PreciseTimer);
    tmrAlarmInt->setInterval(1000);
    tmrTest = new QTimer(this);
    tmrTest->setObjectName(u"tmrTest"_s);
    tmrTest->setTimerType(Qt::PreciseTimer); // a coarse one fires up to 5 % early
    tmrTest->setInterval(1);

    // The Time button is the window's default button: Return presses it wherever the focus is.
    // Not the keypad's Enter: a shortcut takes its key before the screen reader is asked, and
    // keypad Enter is the screen reader's "where am I".
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(enter, &QShortcut::activated, this, [this] {
        if (!cmdNowTime->isHidden() && cmdNowTime->isEnabled() && fraAlarmSet->isHidden())
            cmdNowTime->click();
    });

    LanSet = new frmLanSet(*this);
}

void frmTAVI::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setNativeMenuBar(false);

    mnuFile = bar->addMenu(u"File"_s);
    mnuFile->setObjectName(u"mnuFile"_s);
    mnuLangSet = entry(mnuFile, "mnuLangSet", u"Language Set"_s);
    mnuSaveSet = entry(mnuFile, "mnuSaveSet", u"Save Setting"_s);
    mnuInfo = entry(mnuFile, "mnuInfo", u"Info."_s);
    mnuFile->addSeparator()->setObjectName(u"sep1"_s);
    mnuEndSaveSet = entry(mnuFile, "mnuEndSaveSet", u"End(Save Setting)"_s);
    mnuEnd = entry(mnuFile, "mnuEnd", u"End"_s);

    mnuLanguage = bar->addMenu(u"Language"_s);
    mnuLanguage->setObjectName(u"mnuLanguage"_s);
    for (int i = 0; i < voices::SlotCount; ++i) {
        const voices::SlotRow &row = voices::Slots[size_t(i)];
        mnuSlot[size_t(i)]
            = entry(mnuLanguage, row.menuName.data(), QString::fromLatin1(row.identifier), true);
    }
    mnuSlot[0]->setChecked(true);
    mnuSeparation2 = mnuLanguage->addSeparator();
    mnuSeparation2->setObjectName(u"mnuSeparation2"_s);
    mnuUser00 = entry(mnuLanguage, "mnuUser00", u"Random"_s, true);

    mnuSetting = bar->addMenu(u"Setting"_s);
    mnuSetting->setObjectName(u"mnuSetting"_s);
    mnuTimeAnounce = mnuSetting->addMenu(u"Time Announce Interval"_s);
    mnuTimeAnounce->setObjectName(u"mnuTimeAnounce"_s);
    mnuNothing = entry(mnuTimeAnounce, "mnuNothing", u"Nothing"_s, true);
    mnu0Min = entry(mnuTimeAnounce, "mnu0Min", u"1hour"_s, true);
    mnu1Min = entry(mnuTimeAnounce, "mnu1Min", u"1min"_s, true);
    mnu2Min = entry(mnuTimeAnounce, "mnu2Min", u"2min"_s, true);
    mnu5Min = entry(mnuTimeAnounce, "mnu5Min", u"5min"_s, true);
    mnu10Min = entry(mnuTimeAnounce, "mnu10Min", u"10min"_s, true);
    mnu15Min = entry(mnuTimeAnounce, "mnu15Min", u"15min"_s, true);
    mnu30Min = entry(mnuTimeAnounce, "mnu30Min", u"30min"_s, true);
    mnuAlamSet = mnuSetting->addMenu(u"Alarm"_s);
    mnuAlamSet->setObjectName(u"mnuAlamSet"_s);
    mnuAlarmOn = entry(mnuAlamSet, "mnuAlarmOn", u"AlarmON"_s, true);
    mnuAlarmTime = entry(mnuAlamSet, "mnuAlarmTime", u"Time"_s);
    mnuTest = mnuSetting->addMenu(u"Test"_s);
    mnuTest->setObjectName(u"mnuTest"_s);
    mnuHour = entry(mnuTest, "mnuHour", u"Hour"_s);
    mnuHourCont = entry(mnuTest, "mnuHourCont", u"Hour(Cont)"_s);
    mnuMin = entry(mnuTest, "mnuMin", u"Min"_s);
    mnuMinCont = entry(mnuTest, "mnuMinCont", u"Min(Cont)"_s);
    mnuType = mnuSetting->addMenu(u"Type"_s);
    mnuType->setObjectName(u"mnuType"_s);
    mnuAnalog = entry(mnuType, "mnuAnalog", u"Analog"_s, true);
    mnuDigital = entry(mnuType, "mnuDigital", u"Digital"_s, true);
    mnuAlarms = entry(mnuSetting, "mnuAlarms", u"Alarms…"_s);

    connectEntry(mnuInfo, [this] { mnuInfo_Click(); });
    connectEntry(mnuEnd, [this] { mnuEnd_Click(); });
    connectEntry(mnuEndSaveSet, [this] { mnuEndSaveSet_Click(); });
}

std::array<QAction *, 8> frmTAVI::intervalEntries() const
{
    return { mnuNothing, mnu0Min, mnu1Min, mnu2Min, mnu5Min, mnu10Min, mnu15Min, mnu30Min };
}

void frmTAVI::connectEntry(QAction *entry, std::function<void()> handler)
{
    connect(entry, &QAction::triggered, this, [entry, handler = std::move(handler)] {
        if (entry->isCheckable())
            entry->setChecked(!entry->isChecked());
        handler();
    });
}

void frmTAVI::Form_Load()
{
    // A full turn, stored in single precision.
    TwoPi = 2 * 3.141592f;

    // The birthday greeting, before the window is on screen.
    if (m_clock.now().date().toString(u"MM/dd"_s) == u"01/23")
        m_boxes.message(u"Tavifon ver 1.04"_s, u"It is Pilou's birthday, today."_s,
            MessageBoxes::Icon::Information);

    // The player's completion notification.
    mmctlWavFile.Notify = true;

    ShowDateCaption();

    // The voice slots, the settings file, the Random entry, the dialog's type lists.
    HideAllVoiceMenus();
    ReadSettingsFile();
    ShowRandomEntry(u"Random"_s);
    FillTypeLists();

    // The fixed-size window; the digital label, the alarm frame and the Stop
    // buttons' cover span the whole client area.
    const int width = app::twips(3400 - 120); // outer 3400 less the fixed single border
    const int height = app::twips(1995); // outer 2700 less border, caption and menu bar
    central->setFixedSize(width, height);
    setFixedSize(width, height + menuBar()->sizeHint().height());
    move(app::twips(1605), app::twips(2475));
    lblTime->setGeometry(0, lblTime->y(), width, lblTime->height());
    fraAlarmSet->setGeometry(0, 0, width, height);

    LayoutAnalogFace();
    FillHourLists();

    // Every caption fits its designed control, the built-in voice names in the language list
    // included.
    QStringList voiceNames{ u"Random"_s };
    for (const QAction *entry : mnuSlot)
        voiceNames.append(entry->text());
    QStringList intervalCaptions;
    for (const QAction *entry : intervalEntries())
        intervalCaptions.append(u"Time Interval  "_s + entry->text());
    app::fitCaptions(this,
        { { cmbLanguage, voiceNames }, { lblTimeInterval, intervalCaptions },
            { lblAlarmTime, { u"alarm 00:00"_s } } });
    app::fitCaptions(LanSet);

    // What the close box compares with: the settings as read, in the writer's bytes.
    m_fileSettings = settingsBytes();

    // The window opens with the focus on its default button, so that Enter speaks at once.
    cmdNowTime->setFocus(Qt::OtherFocusReason);

    // The further alarms, and what they missed while the clock did not run.
    m_ringer->load(QDir::currentPath());

    // The clock tick.
    Timer2->start(app::NextTickDelay(m_clock.now().time().msec()));
}

QString frmTAVI::FormatClockTime(const QString &timeText)
{
    const app::ClockTime t = app::FormatClockTime(timeText);
    if (t.valid) {
        Hour24 = t.hour24;
        Hour12 = t.hour12;
    }
    return t.text;
}

void frmTAVI::ShowDateCaption()
{
    setWindowTitle(app::DateCaption(m_clock.now().date()));
}

QString frmTAVI::currentTimeText() const
{
    return app::TimeOfDayText(m_clock.now().time());
}

void frmTAVI::placeTick(int msecOfSecond)
{
    // Keep one firing just after each second boundary, whatever the timer drifted.
    if (Timer2->isActive())
        Timer2->setInterval(app::NextTickDelay(msecOfSecond));
}

void frmTAVI::Timer2_Timer()
{
    if (deferWhileBusy(&frmTAVI::Timer2_Timer))
        return;
    QDateTime reading = m_clock.now(); // read once per firing
    const int msLeft = 1000 - reading.time().msec();
    if (m_tickAhead && reading.time().second() == LastSecond && msLeft <= TickLeadMs + 1) {
        // Armed early for an announcement: its second begins in a moment, and it starts then
        // rather than a timer's rounding later.
        m_clock.waitUntil(reading.addMSecs(msLeft));
        reading = m_clock.now();
    }
    m_tickAhead = false;
    const QTime now = reading.time();
    placeTick(now.msec());
    const auto second = int16_t(now.second());
    if (second == LastSecond)
        return;
    LastSecond = second;

    const QString t = FormatClockTime(app::TimeOfDayText(now));
    showAmPm(t);
    if (!lblTime->isHidden())
        lblTime->setText(t.right(8));
    else
        DrawAnalogClock(t);

    AlarmTest(t);
    lookAtAlarms(reading);
    IntervalTest(t);
    if (t.endsWith(u'0') && t.mid(3, 5) == u"12:00")
        ShowDateCaption();
    prepareForNextSecond();
}

void frmTAVI::showAmPm(const QString &timeString)
{
    if (lblAMPM->text() != QStringView(timeString).left(2)) {
        lblAMPM->setText(timeString.left(2));
        lblAMPM->adjustSize(); // sizes itself to its text
    }
}

void frmTAVI::prepareForNextSecond()
{
    // Opening a sound stream takes longer than the announcement may be late: when the next
    // second is due, the stream is opened now.
    const QTime next = m_clock.now().addSecs(1).time(); // the next moment, also across a DST change
    const app::ClockTime t = app::FormatClockTime(app::TimeOfDayText(next));
    const bool intervalDue = m_schedule.isDue(t.text, t.hour24);
    const bool alarmDue = m_alarm.isDue(t.text, t.hour24);
    // The clips are decoded meanwhile, so that checking them then takes no time.
    if (intervalDue || alarmDue) {
        m_sound.prepare(clipsAt(t.text));
        // The tick comes a little early and waits for the second on the clock itself.
        const int delay = app::NextTickDelay(m_clock.now().time().msec());
        if (Timer2->isActive() && delay > TickLeadMs) {
            Timer2->setInterval(delay - TickLeadMs);
            m_tickAhead = true;
        }
    } else if (tmrAlarmInt->isActive())
        m_sound.prepare();
}

void frmTAVI::setShown(bool shown)
{
    if (!shown) {
        hide();
        return;
    }
    show();
    raise();
    activateWindow();
}

QString frmTAVI::toolTipText(const QString &note) const
{
    return app::trayToolTip(
        app::FormatClockTime(currentTimeText()).text, lblAlarmTime->text(), note);
}

ClockFields frmTAVI::fields() const
{
    return { TimeText, HourText, MinTen, MinOne, Hour24, Hour12, WavFile1, WavFile2, WavFile3,
        LastSecond, HourAngle, MinuteAngle, SecondAngle, CenterX, CenterY, TwoPi, TestAnswer,
        TestCount, TestLimit, SavedFolder };
}

void frmTAVI::stopTick()
{
    Timer2->stop();
}

void frmTAVI::mnuInfo_Click()
{
    // Line breaks are single carriage returns.
    m_boxes.message(u"Tavifon ver 1.07"_s,
        u"programed by the TAVI developers\r"
        "(write to us through the project's issue tracker)\r"
        "(for everyone who likes to hear the time)"_s,
        MessageBoxes::Icon::Information);
}

void frmTAVI::mnuEnd_Click()
{
    endProgram();
}

void frmTAVI::mnuEndSaveSet_Click()
{
    // A failed save has been reported; staying open keeps the settings from being lost.
    if (WriteSettingsFile())
        endProgram();
}

void frmTAVI::endProgram()
{
    m_ending = true;
    m_announcer->stop(); // the end is not kept waiting by the clip that plays
    LanSet->hide();
    hide();
    QCoreApplication::exit(0);
}

void frmTAVI::closeEvent(QCloseEvent *event)
{
    // The close box ends the program like End, but changed settings are not lost without a
    // question; Cancel, or a save that failed (and was told), keeps the clock open.
    if (!m_ending && settingsChanged()) {
        const int16_t answer = m_boxes.askSaveChanges(u"TAVI"_s, u"Save the changed settings?"_s);
        const bool end
            = answer == MessageBoxes::No || (answer == MessageBoxes::Yes && WriteSettingsFile());
        if (!end) {
            event->ignore();
            return;
        }
    }
    event->accept();
    if (!m_ending)
        endProgram();
}

bool frmTAVI::deferWhileBusy(void (frmTAVI::*handler)())
{
    // What a handler waits for: a timer (stopped meanwhile, it has nothing due: a sweep started,
    // the alarm stopped) or the menu entry that asked.
    const std::pair<void (frmTAVI::*)(), QObject *> sources[] = {
        { &frmTAVI::Timer2_Timer, Timer2 },
        { &frmTAVI::tmrAlarmInt_Timer, tmrAlarmInt },
        { &frmTAVI::tmrTest_Timer, tmrTest },
        { &frmTAVI::mnuHour_Click, mnuHour },
        { &frmTAVI::mnuMin_Click, mnuMin },
        { &frmTAVI::mnuHourCont_Click, mnuHourCont },
        { &frmTAVI::mnuMinCont_Click, mnuMinCont },
    };
    QObject *key = nullptr;
    for (const auto &[h, source] : sources) {
        if (h == handler)
            key = source;
    }
    return m_announcer->deferWhileBusy(key, [this, key, handler] {
        const auto *timer = qobject_cast<const QTimer *>(key);
        if (!timer || timer->isActive())
            (this->*handler)();
    });
}
