// The accessible interfaces behind installAccessibleInterfaces().
#include "app/AccessibleInterfaces.h"

#include "app/ClickableLabel.h"
#include "display/AnalogFace.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace app {

namespace {

// A label with a Click action, once made activatable, is a button to a screen reader and is
// pressed through its action; until then it is plain text.
class ActingLabelInterface final : public QAccessibleWidget
{
public:
    explicit ActingLabelInterface(ClickableLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    // Worked out at each query, so a label that setActivatable() changes later is a button from
    // the next query on, without a new interface. The role given to the constructor plays no part
    // in the answer.
    QAccessible::Role role() const override
    {
        return label()->isActivatable() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        // spokenName() calls the label's name source if it has one, else takes the accessible
        // name, else the visible text. A name from a source is therefore current at the moment of
        // the query.
        if (t == QAccessible::Name)
            return label()->spokenName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        if (!label()->isActivatable())
            return QAccessibleWidget::actionNames();
        // Press goes ahead of the base class's focus action, which Qt adds for an enabled widget
        // that accepts the focus.
        return QStringList{ pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // The state is tested again because a screen reader may act on a list of actions it
        // fetched earlier. Press on a plain label goes to the base class.
        if (action == pressAction() && label()->isActivatable())
            label()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return { u"Space"_s };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // The cast relies on clockInterfaces(), which builds this interface only for an object whose
    // class is ClickableLabel or derives from it.
    ClickableLabel *label() const { return static_cast<ClickableLabel *>(widget()); }
};

// The face: a picture whose name gives the time it shows, pressed like a click.
class FaceInterface final : public QAccessibleWidget
{
public:
    explicit FaceInterface(display::AnalogFace *face)
        : QAccessibleWidget(face, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return face()->spokenName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{ pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Raises the face's own signal, as FaceKeys does for the keyboard, so whatever is
        // connected to clicked() serves both.
        if (action == pressAction())
            emit face()->clicked();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        // Space has to stay among the keys FaceKeys accepts, or the screen reader announces a key
        // that does nothing.
        if (action == pressAction())
            return { u"Space"_s };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    display::AnalogFace *face() const { return static_cast<display::AnalogFace *>(widget()); }
};

// A drop-down list. Qt names a list by its current text on Linux, so that a screen reader
// announces "6 combo box" and the meaning comes last, if at all; here the name is the list's
// own accessible name and the text is its value. Children as Qt's own: the popup list, then
// the line edit of an editable list.
class ListInterface final : public QAccessibleWidget
{
public:
    explicit ListInterface(QComboBox *list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // With the name "Time interval" and 6 chosen, Name gives "Time interval" and Value gives
        // "6". A list without a name gives "6" for both.
        switch (t) {
        case QAccessible::Name: {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? value() : name;
        }
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Read from the popup view itself, so it holds however the list was opened: by mouse, key
        // or doAction().
        s.expanded = list()->view() && list()->view()->isVisible();
        s.editable = list()->isEditable();
        return s;
    }

    // A line edit exists only while the list is editable. child() and indexOfChild() must keep to
    // this same numbering, or a screen reader walking the tree loses its place.
    int childCount() const override { return list()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->lineEdit())
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Compares the widgets behind the interfaces, not the interface pointers, because the
        // widget is what identifies a child.
        if (child->object() == list()->view())
            return 0;
        if (list()->lineEdit() && child->object() == list()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{ showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Both actions toggle: an open popup is closed, a closed one opened.
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view() && list()->view()->isVisible())
                list()->hidePopup();
            else
                list()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox *list() const { return static_cast<QComboBox *>(widget()); }
    QString value() const
    {
        return list()->isEditable() && list()->lineEdit() ? list()->lineEdit()->text()
                                                          : list()->currentText();
    }
};

// A push button as Qt presents one, except that a button shown but lying outside its window
// until it is moved over it (the Stop buttons) is hidden to a screen reader while out of sight.
class ButtonInterface final : public QAccessibleWidget
{
public:
    explicit ButtonInterface(QPushButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The base class answers first, so a name set on the widget wins. Without one, the caption
        // "&Stop" gives the name "Stop" and, on Linux, the accelerator "Alt+S".
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = QString(button()->text()).remove(u'&');
        if (t == QAccessible::Accelerator && s.isEmpty())
            s = mnemonic();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        s.defaultButton = button()->isDefault();
        const QWidget *area = button()->parentWidget();
        // Both rectangles are in the parent's coordinates. In a parent 300 wide, a button at x =
        // 400 does not intersect and is hidden; an overlap of one pixel is enough to present it. A
        // button that is itself a window is left out, as its geometry is in screen coordinates.
        // CoveringStopButton sets the focus policy by the same intersection, so the two must
        // change together.
        if (area && !button()->isWindow() && !button()->geometry().intersects(area->rect())) {
            s.invisible = true;
            s.offscreen = true;
            s.focusable = false;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        // A disabled button offers no action at all, not even the base class's. doAction() tests
        // again and drops a press that arrives while the button is disabled.
        if (!button()->isEnabled())
            return {};
        return QStringList{ pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() && !mnemonic().isEmpty())
            return { mnemonic() };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
    QString mnemonic() const
    {
        // A caption without a marked letter gives an empty sequence and so an empty string, which
        // text() and keyBindingsForAction() treat as no accelerator.
        return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
    }
};

// Qt asks with the object's own class name, then with each base class in turn until an interface
// is returned. A subclass of QPushButton thus ends at the QPushButton branch, and null leaves the
// object to Qt's other factories. Qt owns the interface returned here.
QAccessibleInterface *clockInterfaces(const QString &className, QObject *object)
{
    // The casts below and QAccessibleWidget itself need a QWidget, and Qt also asks about objects
    // that are not widgets.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"ClickableLabel")
        return new ActingLabelInterface(static_cast<ClickableLabel *>(object));
    if (className == u"display::AnalogFace")
        return new FaceInterface(static_cast<display::AnalogFace *>(object));
    if (className == u"QComboBox")
        return new ListInterface(static_cast<QComboBox *>(object));
    if (className == u"QPushButton")
        return new ButtonInterface(static_cast<QPushButton *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // Further calls do nothing. Qt caches an interface once built, so a widget queried before the
    // first call keeps the one it has.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(clockInterfaces);
}

} // namespace app
