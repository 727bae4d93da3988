// What a screen reader and a keyboard user need: accessible names and descriptions for every
// control of both windows, keyboard paths for the actions that are a click on a label or the
// face, access keys, a tab order from top left to bottom right, the alarm frame and the Stop
// buttons taking the focus while they cover the window, and the focus kept where it was.
#include "clock/ClockTime.h"
#include "window/AccessibleInterfaces.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/FocusKeeper.h"
#include "window/ReadOut.h"
#include "window/SpokenWord.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void describe(QWidget *w, const QString &name, const QString &description = QString())
{
    if (!name.isEmpty())
        w->setAccessibleName(name);
    if (!description.isEmpty())
        w->setAccessibleDescription(description);
}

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
    CoveringStopButton(QPushButton *button, QWidget *area, app::FocusKeeper &keeper)
        : QObject(button)
        , m_button(button)
        , m_area(area)
        , m_keeper(keeper)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        case QEvent::ShortcutOverride:
            if (m_button->hasFocus() && isPressKey(static_cast<QKeyEvent *>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (isPressKey(static_cast<QKeyEvent *>(event))) {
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
        const bool covering
            = !m_button->isHidden() && m_button->geometry().intersects(m_area->rect());
        m_button->setFocusPolicy(covering ? Qt::StrongFocus : Qt::NoFocus);
        if (covering)
            m_button->raise();
        m_keeper.setCovered(m_button, covering, m_button);
    }

    QPushButton *m_button;
    QWidget *m_area;
    app::FocusKeeper &m_keeper;
};

// While the alarm frame covers the window: Enter presses the focused button, elsewhere O.K.;
// Escape is Cancel. Space on a button presses it, as on every button.
class AlarmFrameKeys final : public QObject
{
public:
    AlarmFrameKeys(QWidget *frame, QPushButton *ok, QPushButton *cancel)
        : QObject(frame)
        , m_ok(ok)
        , m_cancel(cancel)
    {
        for (QWidget *w : frame->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool escape = key->key() == Qt::Key_Escape;
        if ((!enter && !escape) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            auto *button = qobject_cast<QPushButton *>(watched);
            if (escape)
                m_cancel->click();
            else if (button)
                button->click();
            else
                m_ok->click();
        }
        return true;
    }

private:
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Arrow and paging keys on a button do nothing: Qt would move the focus to a neighbour, where the
// next such key changes a setting (the interval, the schedule) by surprise. Tab moves the focus.
// The menu bar holds the keyboard focus only while one of its menus is highlighted or open.
// Escape out of the last one gives the focus back to the control that had it before the menus
// (Qt leaves it with the bar when a second menu was opened by its access key from the bar).
class MenuBarGivesFocusBack final : public QObject
{
public:
    MenuBarGivesFocusBack(QMenuBar *bar, QWidget *fallback)
        : QObject(bar)
        , m_bar(bar)
        , m_fallback(fallback)
    {
        bar->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (now == m_bar && old && old != m_bar && old->window() == m_bar->window())
                m_previous = old;
        });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
            || event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, &MenuBarGivesFocusBack::giveBackWhenIdle);
        return false;
    }

private:
    void giveBackWhenIdle()
    {
        if (!m_bar->hasFocus() || m_bar->activeAction() || QApplication::activePopupWidget())
            return;
        QWidget *to = m_previous && m_previous->isVisible() && m_previous->isEnabled()
            ? m_previous.data()
            : m_fallback.data();
        if (to)
            to->setFocus(Qt::PopupFocusReason);
    }

    QMenuBar *m_bar;
    QPointer<QWidget> m_fallback;
    QPointer<QWidget> m_previous;
};

// Space or Enter on a label that names a list opens that list, from the keyboard only; a click
// on it stays what it is.
class LabelOpensList final : public QObject
{
public:
    LabelOpensList(QWidget *label, QComboBox *list)
        : QObject(label)
        , m_list(list)
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier
            || (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return))
            return false;
        m_list->setFocus(Qt::OtherFocusReason);
        m_list->showPopup();
        return true;
    }

private:
    QComboBox *m_list;
};

class ButtonKeepsArrows final : public QObject
{
public:
    explicit ButtonKeepsArrows(QPushButton *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            return true;
        default:
            return false;
        }
    }
};

// Runs an action each time a widget is shown by itself (not with its window).
class OnShown final : public QObject
{
public:
    OnShown(QWidget *widget, std::function<void()> action)
        : QObject(widget)
        , m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

// The screen reader's name of a list and of the line edit inside it, which holds the focus.
void nameList(QComboBox *list, const QString &name, const QString &description)
{
    describe(list, name, description);
    if (list->lineEdit())
        describe(list->lineEdit(), name, description);
}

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
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool press = key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
                || key->key() == Qt::Key_Enter);
        if (!press)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            emit m_face->clicked();
        return true;
    }

private:
    display::AnalogFace *m_face;
};

} // namespace

void frmTAVI::setupAccessibility()
{
    m_spoken = new app::SpokenWord(this);
    // Every control a cover hides lies on one page beneath the covers, stacked as before.
    auto *page = new QWidget(central);
    page->setObjectName(u"page"_s);
    const QList<QWidget *> covers{ fraAlarmSet, cmdStopTest, cmdAlarmStop };
    for (QObject *child : central->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w == page || covers.contains(w))
            continue;
        const bool hidden = w->isHidden();
        const QRect place = w->geometry();
        w->setParent(page);
        w->setGeometry(place);
        w->setVisible(!hidden);
    }
    page->lower();
    new OnShown(central, [this, page] { page->setGeometry(central->rect()); });
    page->setGeometry(0, 0, 0x7fff, 0x7fff); // the window's size is set later; clipped to it
    auto *keeper = new app::FocusKeeper(page);

    describe(central, u"TAVI clock"_s);
    describe(lblAMPM, QString(), u"Morning or afternoon of the time shown"_s);
    describe(lblTime, QString(), u"Current time; press Space for the analog face"_s);
    // The time is read with its AM or PM.
    lblTime->setNameSource([this] { return (lblTime->text() + u' ' + lblAMPM->text()).trimmed(); });
    describe(Picture1, u"Analog clock"_s, u"Press Space for the digital time"_s);
    describe(lblAlarmTime, QString(), u"Alarm; press Space to set the alarm time"_s);
    nameList(cmbLanguage, u"Voice"_s, u"The voice that speaks the time"_s);
    describe(
        lblTimeInterval, QString(), u"How often the time is announced; press Space for the list"_s);
    describeSchedule();
    connect(&m_schedule, &schedule::Schedule::changed, this, &frmTAVI::describeSchedule);
    describe(cmdNowTime, u"Time"_s, u"Speak the time now"_s);
    nameList(cmbTimeInt, u"Time interval"_s, u"How often the time is announced"_s);
    nameList(Combo1[0], u"Start hour"_s, u"First hour of the daily announcements"_s);
    nameList(Combo1[1], u"End hour"_s, u"Last hour of the daily announcements"_s);
    describe(fraAlarmSet, u"Alarm setting"_s, u"24-hour time hh:mm"_s);
    describe(txtAlarmTime, u"Alarm time"_s, u"24-hour time, hh:mm"_s);
    describe(chkAlarmOn, u"Alarm switched on"_s);
    describe(cmdAlrmOK, u"O.K.: set the alarm"_s, u"Confirm the alarm setting"_s);
    describe(cmdAlarmCancel, u"Cancel: keep the alarm"_s, u"Discard the changes to the alarm"_s);
    describe(cmdAlarmTime, u"Speak the alarm time"_s);
    describe(cmdAlarmStop, u"Stop the alarm"_s);
    describe(cmdStopTest, u"Stop the test"_s, u"Stop the test sweep"_s);
    describe(cmdAlarmTest, u"Alarm test"_s);
    describe(cmdTest, u"Replay"_s);
    describe(cmdOpen, u"Open"_s);

    // The label beside the alarm check box names it. The interval and schedule labels are not
    // tied to their lists: their captions are state, and a screen reader would read them in
    // place of the lists' names.
    Label1->setBuddy(chkAlarmOn);

    // Access keys: one letter each, none twice in the window. Only captions nothing reads
    // back carry them: the voice entries' captions are folder names, the labels' captions
    // are state, and both are compared and saved as they are.
    const auto key = [](QAction *a, const QString &caption) { a->setText(caption); };
    key(mnuFile->menuAction(), u"&File"_s);
    key(mnuLangSet, u"&Language Set"_s);
    key(mnuSaveSet, u"&Save Setting"_s);
    key(mnuInfo, u"&Info."_s);
    key(mnuEndSaveSet, u"En&d(Save Setting)"_s);
    key(mnuEnd, u"&End"_s);
    key(mnuLanguage->menuAction(), u"&Language"_s);
    key(mnuSetting->menuAction(), u"&Setting"_s);
    key(mnuTimeAnounce->menuAction(), u"Time Announce &Interval"_s);
    key(mnuNothing, u"&Nothing"_s);
    key(mnu0Min, u"1&hour"_s);
    key(mnu1Min, u"&1min"_s);
    key(mnu2Min, u"&2min"_s);
    key(mnu5Min, u"&5min"_s);
    key(mnu10Min, u"1&0min"_s);
    key(mnu15Min, u"15&min"_s);
    key(mnu30Min, u"&30min"_s);
    key(mnuAlamSet->menuAction(), u"&Alarm"_s);
    key(mnuAlarmOn, u"Alarm&ON"_s);
    key(mnuAlarmTime, u"&Time"_s);
    key(mnuTest->menuAction(), u"T&est"_s);
    key(mnuHour, u"&Hour"_s);
    key(mnuHourCont, u"Hour(&Cont)"_s);
    key(mnuMin, u"&Min"_s);
    key(mnuMinCont, u"Mi&n(Cont)"_s);
    key(mnuType->menuAction(), u"T&ype"_s);
    key(mnuAnalog, u"&Analog"_s);
    key(mnuDigital, u"&Digital"_s);
    key(mnuAlarms, u"A&larms…"_s);
    cmdNowTime->setText(u"&Time"_s);
    cmdAlrmOK->setText(u"&O.K."_s);
    cmdAlarmCancel->setText(u"&Cencel"_s);
    cmdAlarmTime->setText(u"Ti&me"_s);
    Label1->setText(u"&alarm ON"_s);

    // F10 opens the menu bar's first menu as its access key does: the bar takes the keyboard
    // focus (Escape gives it back), and the first entry is chosen as the Down key chooses it,
    // so that a screen reader follows it, and Right and Left go on to the other menus.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::MenuBarFocusReason);
        menuBar()->setActiveAction(mnuFile->menuAction());
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(mnuFile, &down);
    });
    new MenuBarGivesFocusBack(menuBar(), cmdNowTime);
    // Back out of a submenu (Left or Escape) the entry that opens it is told as chosen again, so
    // that a screen reader says where the keys are: Qt leaves it chosen without telling.
    for (QMenu *submenu : { mnuTimeAnounce, mnuAlamSet, mnuTest, mnuType }) {
        connect(submenu, &QMenu::aboutToHide, this, [this, submenu] {
            QTimer::singleShot(0, this, [this, submenu] {
                if (!mnuSetting->isVisible() || mnuSetting->activeAction() != submenu->menuAction())
                    return;
                // As the menu itself tells a newly chosen entry.
                QAccessibleEvent chosen(mnuSetting, QAccessible::Focus);
                chosen.setChild(int(mnuSetting->actions().indexOf(submenu->menuAction())));
                QAccessible::updateAccessibility(&chosen);
            });
        });
    }
    auto *keepSelection = new app::FieldKeepsSelection(this);
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->installEventFilter(keepSelection);
    for (QLineEdit *field : LanSet->findChildren<QLineEdit *>())
        field->installEventFilter(keepSelection);
    new LabelOpensList(lblTimeInterval, cmbTimeInt);

    // The labels and the face that act on a click act on Space or Enter too.
    for (ClickableLabel *l : { lblTime, lblAlarmTime, lblTimeSchedule, lblTimeInterval })
        l->setActivatable(true);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    new FaceKeys(Picture1);
    // A label whose caption its own action changes says so at once.
    connect(lblTimeSchedule, &ClickableLabel::clicked, this, [this] {
        QAccessibleEvent changed(lblTimeSchedule, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });

    // Top left to bottom right; the face and the digital label share the top place.
    const QList<QWidget *> order{ Picture1, lblTime, lblAlarmTime, cmbLanguage, lblTimeInterval,
        lblTimeSchedule, cmdNowTime, cmbTimeInt, Combo1[0], Combo1[1], txtAlarmTime, chkAlarmOn,
        cmdAlrmOK, cmdAlarmCancel, cmdAlarmTime };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The focus stays put: on a Time button while it is hidden for its announcement, on the
    // time display while it changes between digital and analog.
    keeper->keep(cmdNowTime);
    keeper->keep(cmdAlarmTime);
    new ButtonKeepsArrows(cmdNowTime);
    keeper->keep(lblTime, Picture1);
    keeper->keep(Picture1, lblTime);
    // The display shown again shows the time now, not the time it was left at.
    new OnShown(lblTime, [this] {
        if (!Timer2->isActive())
            return;
        // AM/PM too: before the first tick it still holds its design caption.
        const QString t = app::FormatClockTime(currentTimeText()).text;
        showAmPm(t);
        lblTime->setText(t.right(8));
    });
    new OnShown(Picture1, [this] {
        if (Timer2->isActive())
            DrawAnalogClock(FormatClockTime(currentTimeText()));
    });

    // The alarm frame covers the window: the time field first, Tab stays inside, and the focus
    // returns to the alarm label.
    keeper->coverWhileShown(fraAlarmSet, txtAlarmTime, lblAlarmTime);
    new AlarmFrameKeys(fraAlarmSet, cmdAlrmOK, cmdAlarmCancel);
    new CoveringStopButton(cmdAlarmStop, central, *keeper);
    new CoveringStopButton(cmdStopTest, central, *keeper);

    // The dialog's rows are named after their slot.
    describe(
        LanSet, u"Language Setting"_s, u"Which voices are available, their folders and types"_s);
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QString slot = QString::fromLatin1(voices::Slots[size_t(i)].identifier);
        const QString voice = slot + u" voice"_s;
        describe(LanSet->chkLangSet[size_t(i)], voice, u"Available in the Language menu"_s);
        describe(LanSet->txtLanFolder[size_t(i)], voice + u": folder"_s,
            u"Folder of the "_s + slot + u" voice"_s);
        nameList(LanSet->Combo1[size_t(i)], voice + u": type"_s,
            u"Grammar type code of the "_s + slot + u" voice"_s);
    }
    describe(LanSet->cmdOK, u"O.K.: apply the voices"_s, u"Apply the voice settings"_s);
    describe(LanSet->cmdCancel, u"Cancel: close the voices"_s, u"Close without applying"_s);
    LanSet->mnuClose->setText(u"&Close"_s);
    LanSet->cmdOK->setText(u"&O.K."_s);
    LanSet->cmdCancel->setText(u"C&ancel"_s);
}

void frmTAVI::describeSchedule()
{
    // Says what Space does from where the schedule stands.
    lblTimeSchedule->setAccessibleDescription(m_schedule.isAllDay()
            ? u"Schedule: all day; press Space for the start and end hours"_s
            : u"Schedule: start to end hour; press Space for all day"_s);
}

void frmTAVI::showQuietNote(const QString &note)
{
    if (note == m_quietNote)
        return;
    m_quietNote = note;
    const QString state = note.isEmpty() ? u"Interval announcements speak"_s
                                         : u"Interval announcements are "_s + note;
    // The Time button, where the focus rests, tells it, and so does the window's tooltip.
    cmdNowTime->setAccessibleDescription(
        note.isEmpty() ? u"Speak the time now"_s : u"Speak the time now. "_s + state);
    central->setToolTip(note.isEmpty() ? QString() : state);
    // The change itself is said in the caption for a few seconds, and through the control that
    // has the focus, which a screen reader reads out.
    tellInCaption(state);
    m_spoken->say(state + u'.');
}

void frmTAVI::tellInCaption(const QString &what)
{
    ShowDateCaption();
    setWindowTitle(what + u" - "_s + windowTitle());
    m_savedCaption->start();
}
