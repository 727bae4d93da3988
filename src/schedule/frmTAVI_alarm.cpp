// The daily alarm: its frame, switching it on and off, the alarm test of the tick, the
// repeats of tmrAlarmInt and the Stop button.
#include "app/frmTAVI.h"

#include "app/ClickableLabel.h"
#include "app/Clock.h"
#include "app/ClockTime.h"
#include "schedule/AlarmTime.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Announcements of one alarm, counted from its last start.
constexpr int16_t AlarmRepeats = 21;

} // namespace

void frmTAVI::AlarmTest(const QString &t)
{
    if (schedule::AlarmDue(mnuAlarmOn->isChecked(), t, Hour24, txtAlarmTime->text()))
        cmdAlarmTest_Click();
}

void frmTAVI::mnuAlarmTime_Click()
{
    // The clock stands still while the alarm is edited: an alarm minute whose first ten
    // seconds pass meanwhile does not go off that day.
    Timer2->stop();
    fraAlarmSet->setVisible(true);
}

void frmTAVI::lblAlarmTime_Click()
{
    mnuAlarmTime_Click();
}

void frmTAVI::cmdAlrmOK_Click()
{
    // The text box keeps the text as typed; AlarmTime is empty when it is not a time of day.
    AlarmTime = schedule::FormatAlarmTime(txtAlarmTime->text());
    mnuAlarmOn->setChecked(chkAlarmOn->isChecked());
    lblAlarmTime->setText(chkAlarmOn->isChecked() ? u"alarm "_s + AlarmTime : u"alarm OFF"_s);
    fraAlarmSet->setVisible(false);
    Timer2->start(app::NextTickDelay(clock().now().time().msec()));
}

void frmTAVI::cmdAlarmCancel_Click()
{
    txtAlarmTime->setText(AlarmTime);
    chkAlarmOn->setChecked(mnuAlarmOn->isChecked());
    fraAlarmSet->setVisible(false);
    Timer2->start(app::NextTickDelay(clock().now().time().msec()));
}

void frmTAVI::mnuAlarmOn_Click()
{
    // Neither branch touches the text box, the clock tick or a running alarm.
    if (mnuAlarmOn->isChecked()) {
        mnuAlarmOn->setChecked(false);
        lblAlarmTime->setText(u"alarm OFF"_s);
        chkAlarmOn->setChecked(false);
    } else {
        AlarmTime = schedule::FormatAlarmTime(txtAlarmTime->text());
        lblAlarmTime->setText(u"alarm "_s + AlarmTime);
        mnuAlarmOn->setChecked(true);
        chkAlarmOn->setChecked(true);
    }
}

void frmTAVI::cmdAlarmTest_Click()
{
    AlarmCount = 0;
    // A start while the alarm runs leaves the repeat timer's phase alone, so the next
    // announcement still comes a second after the previous one.
    if (!tmrAlarmInt->isActive())
        tmrAlarmInt->start();
    cmdAlarmStop->setGeometry(0, 0, central->width(), central->height());
    cmdAlarmStop->setVisible(true);
    cmdAlarmStop->raise();
}

void frmTAVI::tmrAlarmInt_Timer()
{
    if (deferWhileBusy(&frmTAVI::tmrAlarmInt_Timer))
        return;
    speak(speech::Announcer::Source::Alarm, cmdNowTime, [this] { gatherTimeNow(); });
    // Stopped while it spoke: the count stays as the stop left it.
    if (!tmrAlarmInt->isActive())
        return;
    ++AlarmCount;
    if (AlarmCount >= AlarmRepeats)
        cmdAlarmStop_Click();
}

void frmTAVI::cmdAlarmStop_Click()
{
    tmrAlarmInt->stop();
    cmdAlarmStop->setVisible(false);
    AlarmCount = 0;
    // Stop means silence now: the clip that plays is cut, whatever announcement it is of.
    m_announcer->stop();
}
