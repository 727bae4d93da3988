// The accessible interfaces behind installAccessibleInterfaces().
#include "window/AccessibleInterfaces.h"

#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace app {

namespace {

// A widget pressed through the Press action, or Space, while pressable() says it can be.
class PressableInterface : public QAccessibleWidget
{
public:
    QStringList actionNames() const override
    {
        if (!pressable())
            return QAccessibleWidget::actionNames();
        return QStringList{ pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && pressable())
            press();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return { u"Space"_s };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

protected:
    PressableInterface(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    virtual bool pressable() const { return true; }
    virtual void press() = 0;
};

// A label with a Click action, once made activatable, is a button to a screen reader and is
// pressed through its action; until then it is plain text.
class ActingLabelInterface final : public PressableInterface
{
public:
    explicit ActingLabelInterface(ClickableLabel *label)
        : PressableInterface(label, QAccessible::StaticText)
    {
    }

    QAccessible::Role role() const override
    {
        return label()->isActivatable() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return label()->spokenName();
        return QAccessibleWidget::text(t);
    }

private:
    bool pressable() const override { return label()->isActivatable(); }
    void press() override { label()->click(); }
    ClickableLabel *label() const { return static_cast<ClickableLabel *>(widget()); }
};

// The face: a picture whose name gives the time it shows, pressed like a click.
class FaceInterface final : public PressableInterface
{
public:
    explicit FaceInterface(display::AnalogFace *face)
        : PressableInterface(face, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return face()->spokenName();
        return QAccessibleWidget::text(t);
    }

private:
    void press() override { emit face()->clicked(); }
    display::AnalogFace *face() const { return static_cast<display::AnalogFace *>(widget()); }
};

// A drop-down list. Qt names a list by its current text on Linux, so that a screen reader
// announces "6 combo box" and the meaning comes last, if at all; here an editable list's name
// is its own accessible name and its line edit holds the value. A list that cannot be typed
// into has no line edit: its name and its text are its value, which a screen reader reads
// after the label that names it (its labelled-by relation), and a new value is sent as a
// change of that text. Children as Qt's own: the popup list, then the line edit.
class ListInterface final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ListInterface(QComboBox *list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
        , m_shown(list->currentText())
    {
        QObject::connect(list, &QComboBox::currentTextChanged, list, [this](const QString &now) {
            if (this->list()->isEditable() || now == m_shown)
                return;
            QAccessibleTextUpdateEvent changed(this->list(), 0, m_shown, now);
            m_shown = now;
            QAccessible::updateAccessibility(&changed);
        });
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && !list()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            if (!list()->isEditable())
                return value();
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
        s.expanded = list()->view() && list()->view()->isVisible();
        s.editable = list()->isEditable();
        return s;
    }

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
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view() && list()->view()->isVisible())
                list()->hidePopup();
            else
                list()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // text: the value as one line that cannot be selected or edited
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = value();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset
            = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        const QString all = value();
        const int n = int(all.size());
        if (offset < 0 || offset > n) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        if (boundary == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = qMin(offset + 1, n);
            return all.mid(offset, *endOffset - offset);
        }
        // One line: every other unit of it is the whole of it.
        *startOffset = 0;
        *endOffset = n;
        return all;
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (boundary == QAccessible::CharBoundary && offset > 0 && offset <= characterCount())
            return textAtOffset(offset - 1, boundary, startOffset, endOffset);
        *startOffset = *endOffset = -1;
        return QString();
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (boundary == QAccessible::CharBoundary && offset >= 0 && offset + 1 < characterCount())
            return textAtOffset(offset + 1, boundary, startOffset, endOffset);
        *startOffset = *endOffset = characterCount();
        return QString();
    }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QComboBox *list() const { return static_cast<QComboBox *>(widget()); }
    QString value() const
    {
        return list()->isEditable() && list()->lineEdit() ? list()->lineEdit()->text()
                                                          : list()->currentText();
    }

    QString m_shown; // the value as last told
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
        if (area && !button()->isWindow() && !button()->geometry().intersects(area->rect())) {
            s.invisible = true;
            s.offscreen = true;
            s.focusable = false;
        }
        return s;
    }

    QStringList actionNames() const override
    {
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
        return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
    }
};

// A single-line text field, as Qt presents one but for its text attributes. Qt 6.4 answers
// every attribute question of a line edit with an empty run, start = end = the offset asked
// for; a screen reader that joins the runs to find the text's language (Orca) ends up one
// character short, and reads "07:3 selected" for a whole "07:30". Here the one run spans the
// whole text, as a field without attributes has it.
class LineEditInterface final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface
{
public:
    explicit LineEditInterface(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(u"textChanged(const QString&)"_s);
        addControllingSignal(u"returnPressed()"_s);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        QString s;
        if (t == QAccessible::Value)
            s = shownText();
        if (s.isEmpty())
            s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Description)
            s = edit()->placeholderText();
        return s;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // text
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = int(edit()->selectionStart());
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return int(edit()->cursorPosition()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shownText();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset
            = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shownText().size()); }
    // Qt's own answer to "the character at the end of the text" never comes back (the clock
    // stops answering its screen reader); the end of the text and every boundary are answered
    // here, words and sentences by Qt from offsets inside the text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        const QString all = shownText();
        const int n = int(all.size());
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > n)
            return QString();
        switch (boundary) {
        case QAccessible::CharBoundary:
            *startOffset = offset;
            *endOffset = qMin(offset + 1, n);
            return all.mid(offset, *endOffset - offset);
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::NoBoundary:
            *startOffset = 0;
            *endOffset = n;
            return all;
        default:
            if (n == 0) {
                *startOffset = *endOffset = 0;
                return QString();
            }
            return QAccessibleTextInterface::textAtOffset(
                qMin(offset, n - 1), boundary, startOffset, endOffset);
        }
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        const int n = characterCount();
        *startOffset = *endOffset = -1;
        if (offset <= 0 || offset > n)
            return QString();
        if (boundary == QAccessible::CharBoundary)
            return textAtOffset(offset - 1, boundary, startOffset, endOffset);
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary
            || boundary == QAccessible::NoBoundary)
            return QString(); // one line: nothing before it
        return QAccessibleTextInterface::textBeforeOffset(
            qMin(offset, n - 1), boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        const int n = characterCount();
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset >= n - 1) {
            *startOffset = *endOffset = n;
            return QString();
        }
        if (boundary == QAccessible::CharBoundary)
            return textAtOffset(offset + 1, boundary, startOffset, endOffset);
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary
            || boundary == QAccessible::NoBoundary) {
            *startOffset = *endOffset = n;
            return QString(); // one line: nothing after it
        }
        return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
    }
    QRect characterRect(int offset) const override
    {
        // Left-aligned text from the inner edge, as the clock's fields have it; scrolling of
        // a text longer than its field is not followed.
        const QString all = shownText();
        const QFontMetrics metrics = edit()->fontMetrics();
        const QRect inner = edit()->contentsRect().marginsRemoved(edit()->textMargins());
        const int x = inner.left() + 2 + metrics.horizontalAdvance(all.left(offset));
        const int w = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        const QRect local(x, inner.center().y() - metrics.height() / 2, w, metrics.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return int(edit()->cursorPositionAt(edit()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override { edit()->setCursorPosition(startIndex); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // editable text
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (edit()->isReadOnly())
            return;
        QString all = edit()->text();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        all.replace(startOffset, endOffset - startOffset, text);
        edit()->setText(all);
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    // What the field shows: its text, or one mark per character where it hides the text.
    QString shownText() const
    {
        switch (edit()->echoMode()) {
        case QLineEdit::Normal:
            return edit()->text();
        case QLineEdit::NoEcho:
            return QString();
        default:
            return QString(edit()->text().size(), u'*');
        }
    }
};

QAccessibleInterface *clockInterfaces(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"ClickableLabel")
        return new ActingLabelInterface(static_cast<ClickableLabel *>(object));
    if (className == u"display::AnalogFace")
        return new FaceInterface(static_cast<display::AnalogFace *>(object));
    if (className == u"QComboBox")
        return new ListInterface(static_cast<QComboBox *>(object));
    if (className == u"QLineEdit" && object->objectName() != u"qt_spinbox_lineedit")
        return new LineEditInterface(static_cast<QLineEdit *>(object));
    if (className == u"QPushButton")
        return new ButtonInterface(static_cast<QPushButton *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(clockInterfaces);
}

} // namespace app
