// What a screen reader and a keyboard user need: accessible names and descriptions for every
// control of both windows, keyboard paths for the actions that are a click on a label or the
// face, a tab order from top left to bottom right, and Stop buttons that take the focus when
// they cover the window.
#include "app/ClickableLabel.h"
#include "app/frmTAVI.h"
#include "display/AnalogFace.h"
#include "voices/frmLanSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// An empty argument leaves that property untouched. The time and alarm labels pass an empty name,
// so that their changing text goes on being what is spoken.
void describe(QWidget *w, const QString &name, const QString &description = QString())
{
    if (!name.isEmpty())
        w->setAccessibleName(name);
    if (!description.isEmpty())
        w->setAccessibleDescription(description);
}

// Modifiers are not looked at, so Shift+Space counts as well, unlike in FaceKeys.
bool isPressKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape;
}

// A Stop button that covers the window takes the focus, and Space, Enter or Escape press it.
class CoveringStopButton final : public QObject
{
public:
    // The button is the parent and deletes this filter with itself, so callers need not keep the
    // pointer. The area is only borrowed and must live as long as the button.
    CoveringStopButton(QPushButton *button, QWidget *area)
        : QObject(button)
        , m_button(button)
        , m_area(area)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // These are the events that can bring the button over the area or take it away. They fall
        // through to the final return false, so the button still handles them.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        case QEvent::ShortcutOverride:
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, instead of
            // letting a shortcut or the default button have it.
            if (m_button->hasFocus() && isPressKey(static_cast<QKeyEvent *>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (isPressKey(static_cast<QKeyEvent *>(event))) {
                // A key held down clicks once; its repeats are swallowed. Returning true keeps the
                // press from the button's own key handling, which would otherwise click again when
                // Space is released.
                if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                    m_button->click();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void update()
    {
        // isHidden() is true only if the button itself was hidden, so a button in a window not yet
        // shown can already count as covering. The geometry must be relative to the area, which is
        // why the area has to be the button's parent.
        const bool covering
            = !m_button->isHidden() && m_button->geometry().intersects(m_area->rect());
        // Out of sight, the button drops out of the tab order; otherwise Tab would land on
        // something the user cannot see.
        m_button->setFocusPolicy(covering ? Qt::StrongFocus : Qt::NoFocus);
        if (covering) {
            m_button->raise();
            m_button->setFocus(Qt::OtherFocusReason);
        }
    }

    QPushButton *m_button;
    QWidget *m_area;
};

// The face acts on Space or Enter as on a click.
class FaceKeys final : public QObject
{
public:
    explicit FaceKeys(display::AnalogFace *face)
        : QObject(face)
        , m_face(face)
    {
        face->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events go on to the face. Both types let through are key events, which the cast
        // below depends on.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool press = key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
                || key->key() == Qt::Key_Enter);
        if (!press)
            return false;
        // One keystroke passes here twice, first as ShortcutOverride, then as KeyPress. Accepting
        // the first keeps Enter from the default button; only the second emits clicked(), and not
        // for repeats of a held key.
        event->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            emit m_face->clicked();
        return true;
    }

private:
    display::AnalogFace *m_face;
};

} // namespace

// Run this once the controls and LanSet exist: the pointers of the main window are used unchecked.
// A second call would install the key filters again, and one keystroke could then act twice.
void frmTAVI::setupAccessibility()
{
    describe(central, u"TAVI clock"_s);
    describe(lblAMPM, QString(), u"Morning or afternoon of the time shown"_s);
    describe(lblTime, QString(), u"Current time; press Space for the analog face"_s);
    describe(Picture1, u"Analog clock"_s, u"Press Space for the digital time"_s);
    describe(lblAlarmTime, QString(), u"Alarm; press Space to set the alarm time"_s);
    describe(cmbLanguage, u"Voice"_s, u"The voice that speaks the time"_s);
    describe(lblTimeInterval, QString(), u"How often the time is announced"_s);
    describe(lblTimeSchedule, QString(), u"Schedule: start to end hour; press Space for all day"_s);
    describe(cmdNowTime, u"Time"_s, u"Speak the time now"_s);
    describe(cmbTimeInt, u"Time interval"_s, u"How often the time is announced"_s);
    describe(Combo1[0], u"Start hour"_s, u"First hour of the daily announcements"_s);
    describe(Combo1[1], u"End hour"_s, u"Last hour of the daily announcements"_s);
    describe(fraAlarmSet, u"Alarm setting"_s, u"24-hour time hh:mm"_s);
    describe(txtAlarmTime, u"Alarm time"_s, u"24-hour time, hh:mm"_s);
    describe(chkAlarmOn, u"alarm ON"_s);
    // The caption beside the check box gets the same name as the box, so either one is announced
    // alike.
    describe(Label1, u"alarm ON"_s);
    describe(cmdAlrmOK, u"O.K."_s, u"Confirm the alarm setting"_s);
    describe(cmdAlarmCancel, u"Cancel"_s, u"Discard the changes to the alarm"_s);
    describe(cmdAlarmTime, u"Time"_s, u"Speak the alarm time"_s);
    describe(cmdAlarmStop, u"Stop"_s, u"Stop the alarm"_s);
    describe(cmdStopTest, u"Stop"_s, u"Stop the test sweep"_s);
    describe(cmdAlarmTest, u"Alarm test"_s);
    describe(cmdTest, u"Replay"_s);
    describe(cmdOpen, u"Open"_s);

    // The labels and the face that act on a click act on Space or Enter too.
    for (ClickableLabel *l : { lblTime, lblAlarmTime, lblTimeSchedule, lblTimeInterval })
        l->setActivatable(true);
    // Without a focus policy the face would get no key events, and FaceKeys would have nothing to
    // act on. The face owns the filter.
    Picture1->setFocusPolicy(Qt::StrongFocus);
    new FaceKeys(Picture1);

    // Top left to bottom right; the face and the digital label share the top place.
    const QList<QWidget *> order{ Picture1, lblTime, lblAlarmTime, cmbLanguage, lblTimeInterval,
        lblTimeSchedule, cmdNowTime, cmbTimeInt, Combo1[0], Combo1[1], txtAlarmTime, chkAlarmOn,
        cmdAlrmOK, cmdAlarmCancel, cmdAlarmTime };
    // Each call puts one widget directly after its predecessor, so the pairs must be linked from
    // front to back: 15 widgets make 14 calls, starting with Picture1 to lblTime.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The Stop buttons are not in the order above; each filter gives its button the focus when it
    // covers the window.
    new CoveringStopButton(cmdAlarmStop, central);
    new CoveringStopButton(cmdStopTest, central);

    // The dialog's rows are named after their slot.
    describe(
        LanSet, u"Language Setting"_s, u"Which voices are available, their folders and types"_s);
    // The stem names the row's controls and the identifier goes into their descriptions. A stem
    // "X" gives "X", "X folder" and "X type", so the three controls of a row can be told apart by
    // ear. Each pointer is tested, so a slot may lack any of them.
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QString stem = QString::fromLatin1(voices::Slots[size_t(i)].stem);
        const QString slot = QString::fromLatin1(voices::Slots[size_t(i)].identifier);
        if (LanSet->chkLangSet[size_t(i)])
            describe(LanSet->chkLangSet[size_t(i)], stem, slot + u" voice available"_s);
        if (LanSet->txtLanFolder[size_t(i)])
            describe(LanSet->txtLanFolder[size_t(i)], stem + u" folder"_s,
                u"Folder of the "_s + slot + u" voice"_s);
        if (LanSet->Combo1[size_t(i)])
            describe(LanSet->Combo1[size_t(i)], stem + u" type"_s,
                u"Grammar type code of the "_s + slot + u" voice"_s);
    }
    if (LanSet->cmdOK)
        describe(LanSet->cmdOK, u"O.K."_s, u"Apply the voice settings"_s);
    if (LanSet->cmdCancel)
        describe(LanSet->cmdCancel, u"Cancel"_s, u"Close without applying"_s);
}
