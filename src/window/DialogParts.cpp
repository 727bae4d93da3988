// The dialogs' shared pieces.
#include "window/DialogParts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace app {

// Builds the labels, the O.K. and Cancel box and the Tab order for a dialog, keeping no state:
// what is made here belongs to the parent or dialog passed in.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // Each "&" goes but just one closing colon, so "&Folder:" is read as "Folder".
    QString name = QString(text).remove(u'&');
    if (name.endsWith(u':'))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

// ok and cancel are filled in for the caller to use; the box owns both buttons.
QDialogButtonBox *okCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(u"buttons"_s);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(u"cmdOK"_s);
    ok->setText(u"O.K."_s);
    ok->setAccessibleName(u"O.K."_s);
    ok->setDefault(true);
    cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"cmdCancel"_s);
    cancel->setText(u"Cancel"_s);
    cancel->setAccessibleName(u"Cancel"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *const *w = order.begin();
    // Widgets a, b, c give the pairs a-b and b-c; an empty or one-widget list sets nothing.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(w[i - 1], w[i]);
}

} // namespace app
