// The Language Setting dialog: its 29 rows, headers and rules, and O.K., Cancel and Close.
#include "window/frmLanSet.h"

#include "clock/MessageBoxes.h"
#include "window/Fonts.h"
#include "window/LanSetLayout.h"
#include "window/Twips.h"
#include "window/frmTAVI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the Language Setting dialog and carries its choices into the main window. Every language
// slot has a check box, a folder field and a type box, placed by layout tables in twips over an
// area that paints the rules and the frame. The slot number ties them together: the same index
// reaches a slot's controls here and its menu entry in the main window. O.K. rebuilds the main
// window's language list and entries from the rows. Each way out hides the dialog instead of
// destroying it, so the controls keep their contents between showings.
QRect place(const voices::TwipsRect &r)
{
    return app::twipsRect(r.left, r.top, r.width, r.height);
}

QLabel *header(QWidget *parent, const QString &name, const QString &caption,
    const voices::TwipsRect &r, double points, QColor text)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken); // the fixed single border
    l->setFont(app::sansFace(points, true));
    // The palette is copied, changed in one role and set back, so the other colours stay as
    // inherited.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, text);
    l->setPalette(p);
    l->setGeometry(place(r));
    return l;
}

// The client area draws the rules and the frame Shape1 behind the rows.
// Enter and Return press the button that has the focus, as Space does. The buttons are no
// default buttons, so that Enter in a folder box applies nothing.
class EnterPresses final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Install this on push buttons only: the watched object is cast without a check.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad arrives with the keypad modifier, so that one is masked out;
        // with Ctrl, Shift or Alt the key is left alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        static_cast<QPushButton *>(watched)->click();
        // The key ends here and does not go on to the dialog's own handling of Enter.
        return true;
    }
};

// A widget paints before its children, so the lines lie behind the check boxes and fields placed
// on it.
class RuledArea final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::WindowText));
        pen.setWidth(voices::RulePixels);
        painter.setPen(pen);
        for (const voices::TwipsLine &l : voices::Rules)
            painter.drawLine(
                app::twips(l.x1), app::twips(l.y1), app::twips(l.x2), app::twips(l.y2));
        painter.setBrush(Qt::NoBrush);
        // Drawn with the same pen as the rules and no brush, so only the outline appears.
        painter.drawRect(place(voices::FramePlace));
    }
};

} // namespace

frmLanSet::frmLanSet(frmTAVI &main)
    : QDialog(&main)
    , m_main(main)
{
    setObjectName(u"frmLanSet"_s);
    setFont(app::uiFace()); // a window of its own inherits no face from the clock
    setWindowTitle(u"Language Setting"_s);
    setModal(false);
    // A title bar with the close box only: no minimise, no maximise, fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    menu = new QMenuBar(this);
    menu->setObjectName(u"menu"_s);
    // Keeps the menu inside the dialog on desktops that would move it to a global menu bar.
    menu->setNativeMenuBar(false);
    mnuClose = menu->addAction(u"Close"_s);
    mnuClose->setObjectName(u"mnuClose"_s);

    client = new RuledArea(this);
    client->setObjectName(u"client"_s);
    // The rows are placed by hand and not by a layout, so the area cannot work out its own size
    // and needs a fixed one; the dialog's layout then takes its size from it.
    client->setFixedSize(app::twips(voices::LanSetWidth), app::twips(voices::LanSetHeight));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Row i is stored at index i in all three arrays. cmdOK_Click() relies on that when it matches
    // rows to the main window's entries.
    for (int i = 0; i < voices::SlotCount; ++i) {
        const voices::SlotRow &row = voices::Slots[size_t(i)];
        const QString index = QString::number(i);

        auto *check = new QCheckBox(QString::fromLatin1(row.stem), client);
        check->setObjectName(u"chkLangSet_"_s + index);
        check->setGeometry(place(voices::CheckBoxPlace(i)));
        chkLangSet[size_t(i)] = check;

        auto *folder = new QLineEdit(QString::fromLatin1(row.defaultFolder), client);
        folder->setObjectName(u"txtLanFolder_"_s + index);
        folder->setGeometry(place(voices::FolderBoxPlace(i)));
        txtLanFolder[size_t(i)] = folder;

        auto *type = new QComboBox(client);
        type->setObjectName(u"Combo1_"_s + index);
        type->setEditable(true);
        type->setInsertPolicy(QComboBox::NoInsert);
        type->setCompleter(nullptr); // a typed code is taken as typed, case and all
        type->setGeometry(place(voices::TypeListPlace(i)));
        // No items are added here, so the default code is set as text; an editable box holds text
        // that is not in its list.
        type->setEditText(QString::fromLatin1(row.defaultType));
        Combo1[size_t(i)] = type;
    }

    // The rows stand in three columns, each with its own pair of headers.
    for (size_t c = 0; c < 3; ++c) {
        const QString index = QString::number(c);
        Label1[c] = header(client, u"Label1_"_s + index, u"Folder"_s, voices::FolderHeaderPlaces[c],
            12, QColor(128, 255, 255));
        Label2[c] = header(client, u"Label2_"_s + index, u"type"_s, voices::TypeHeaderPlaces[c], 9,
            QColor(255, 192, 255));
        Label2[c]->setAlignment(Qt::AlignCenter);
    }

    cmdOK = new QPushButton(u"O.K."_s, client);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setGeometry(place(voices::OkButtonPlace));
    cmdCancel = new QPushButton(u"Cancel"_s, client);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    cmdCancel->setGeometry(place(voices::CancelButtonPlace));
    auto *enter = new EnterPresses(this);
    for (QPushButton *b : { cmdOK, cmdCancel }) {
        b->setFont(app::sansFace(12, true));
        b->setAutoDefault(false); // Enter in a folder box applies nothing
        // One filter serves both buttons, as it keeps no state and acts on the button it is told
        // of.
        b->installEventFilter(enter);
    }

    connect(cmdOK, &QPushButton::clicked, this, &frmLanSet::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLanSet::cmdCancel_Click);
    connect(mnuClose, &QAction::triggered, this, &frmLanSet::mnuClose_Click);

    move(app::twips(voices::LanSetScreenLeft), app::twips(voices::LanSetScreenTop));
}

// Applies the rows to the main window in one pass: each slot's entry is shown or hidden and
// renamed, and the list is filled again in slot order. The type codes are not touched here.
void frmLanSet::cmdOK_Click()
{
    int checked = 0;
    for (const QCheckBox *check : chkLangSet)
        checked += check->isChecked() ? 1 : 0;
    // With nothing checked the user is told, and the first slot is then checked and applied, so
    // the list has at least one folder beside "Random".
    if (checked == 0) {
        m_main.boxes().message(
            u"TAVI107"_s, u"選ばれている言語がありません"_s, MessageBoxes::Icon::None);
        chkLangSet[0]->setChecked(true);
    }

    QComboBox *list = m_main.cmbLanguage;
    {
        // Emptying and refilling the list moves its text; Folder must not follow.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int i = 0; i < voices::SlotCount; ++i) {
            QAction *entry = m_main.mnuSlot[size_t(i)];
            const QString folder = txtLanFolder[size_t(i)]->text();
            const bool available = chkLangSet[size_t(i)]->isChecked();
            entry->setEnabled(available);
            entry->setVisible(available);
            // Unchecked slots are left out, so a position in the list is not a slot number: with
            // slots 0 and 3 checked, slot 3 is item 1 and "Random" is item 2.
            if (available)
                list->addItem(folder);
            // A hidden entry is renamed too, so that it has the right text when its slot is
            // checked later.
            entry->setText(folder);
        }
        list->addItem(u"Random"_s);
        // Clearing the list emptied its text. The voice's folder is put back while signals are
        // still blocked, and as plain text, so it stands even when its slot has just been
        // unchecked.
        list->setEditText(m_main.m_voice.folder()); // the text the voice already has: no Change
    }
    hide();
}

void frmLanSet::cmdCancel_Click()
{
    // Hides without passing anything to the main window.
    hide();
}

void frmLanSet::mnuClose_Click()
{
    hide();
}

void frmLanSet::closeEvent(QCloseEvent *event)
{
    // Refusing the event stops Qt's own closing, and the dialog is hidden as with Cancel.
    event->ignore();
    hide();
}
