// The daily alarm: its frame, switching it on and off, the alarm test of the tick, the
// repeats of tmrAlarmInt and the Stop button.
#include "window/frmTAVI.h"

#include "alarms/Ringer.h"
#include "clock/Clock.h"
#include "clock/ClockTime.h"
#include "window/ClickableLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

void frmTAVI::AlarmTest(const QString &t)
{
    if (m_alarm.isDue(t, Hour24))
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
    // The text box keeps the text as typed; the time is empty when it is not a time of day.
    m_alarm.setTimeFromText();
    m_alarm.setOn(chkAlarmOn->isChecked());
    fraAlarmSet->setVisible(false);
    Timer2->start(app::NextTickDelay(clock().now().time().msec()));
}

void frmTAVI::cmdAlarmCancel_Click()
{
    // Written only when it differs: writing a text drops its selection, which a screen reader
    // would announce on the way out.
    if (txtAlarmTime->text() != m_alarm.time())
        txtAlarmTime->setText(m_alarm.time());
    chkAlarmOn->setChecked(m_alarm.isOn());
    fraAlarmSet->setVisible(false);
    Timer2->start(app::NextTickDelay(clock().now().time().msec()));
}

void frmTAVI::mnuAlarmOn_Click()
{
    // Neither branch touches the text box, the clock tick or a running alarm.
    if (m_alarm.isOn()) {
        m_alarm.setOn(false);
        chkAlarmOn->setChecked(false);
    } else {
        m_alarm.setTimeFromText();
        m_alarm.setOn(true);
        chkAlarmOn->setChecked(true);
    }
}

void frmTAVI::showAlarm()
{
    lblAlarmTime->setText(m_alarm.caption());
    mnuAlarmOn->setChecked(m_alarm.isOn());
    if (txtAlarmTime->text() != m_alarm.text())
        txtAlarmTime->setText(m_alarm.text());
}

void frmTAVI::cmdAlarmTest_Click()
{
    m_alarm.restartCount();
    // A start while the alarm runs leaves the repeat timer's phase alone, so the next
    // announcement still comes a second after the previous one.
    if (!tmrAlarmInt->isActive())
        tmrAlarmInt->start();
    showRinging();
}

void frmTAVI::tmrAlarmInt_Timer()
{
    if (deferWhileBusy(&frmTAVI::tmrAlarmInt_Timer))
        return;
    speak(speech::Announcer::Source::Alarm, cmdNowTime, [this] { gatherTimeNow(); });
    // Stopped while it spoke: the count stays as the stop left it.
    if (!tmrAlarmInt->isActive())
        return;
    if (m_alarm.rang())
        cmdAlarmStop_Click();
}

void frmTAVI::cmdAlarmStop_Click()
{
    tmrAlarmInt->stop();
    m_alarm.restartCount();
    // Stop means silence now: the clip that plays is cut, whatever announcement it is of.
    m_announcer->stop();
    m_ringer->stop();
    showRinging();
}
