// The options' menu entries and dialog.
#include "window/OptionsMenu.h"

#include "options/ClockOptions.h"
#include "speech/SoundOutput.h"
#include "window/OptionsDialog.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace app {

// Offers the options through menu entries and a dialog. One set of actions is made here and added
// to both the Setting menu and the tray's menu, so a change of text or state shows in both. The
// quiet entries act directly on the quiet time of the options, while the dialog is filled from the
// options and hands its values back when it is accepted. The options and the sound object are held
// by reference and must outlive this object.
OptionsMenu::OptionsMenu(options::ClockOptions &options, SoundOutput &sound, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_sound(sound)
    , m_optionsEntry(new QAction(u"&Options…"_s, this))
    , m_quietHour(new QAction(u"&Quiet for 1 hour"_s, this))
    , m_quietTomorrow(new QAction(u"Quiet until to&morrow"_s, this))
    , m_speakAgain(new QAction(u"Speak a&gain"_s, this))
{
    m_optionsEntry->setObjectName(u"mnuOptions"_s);
    m_quietHour->setObjectName(u"mnuQuietHour"_s);
    m_quietTomorrow->setObjectName(u"mnuQuietTomorrow"_s);
    m_speakAgain->setObjectName(u"mnuSpeakAgain"_s);
    options::QuietTime &quiet = m_options.quiet();
    connect(m_quietHour, &QAction::triggered, &quiet, &options::QuietTime::quietForOneHour);
    connect(m_quietTomorrow, &QAction::triggered, &quiet, &options::QuietTime::quietUntilTomorrow);
    connect(m_speakAgain, &QAction::triggered, &quiet, &options::QuietTime::speakAgain);
    connect(&m_options, &options::ClockOptions::changed, this, &OptionsMenu::refreshEntries);
    refreshEntries();
}

OptionsMenu::~OptionsMenu()
{
    // The dialog belongs to the window it was opened over, if any, and not to this object. The
    // guarded pointer is null once the dialog is gone, so it is not deleted twice.
    delete m_dialog;
}

void OptionsMenu::addMenuEntries(QMenu *setting)
{
    // The dialog opens over the window the menu sits in; a menu without a parent gives a dialog
    // without one.
    QWidget *owner = setting->parentWidget() ? setting->parentWidget()->window() : nullptr;
    connect(m_optionsEntry, &QAction::triggered, this, [this, owner] { showDialog(owner); });
    // Every existing entry keeps its place: these come after them.
    setting->addSeparator();
    setting->addAction(m_optionsEntry);
    setting->addAction(m_quietHour);
    setting->addAction(m_quietTomorrow);
    setting->addAction(m_speakAgain);
    // Asks again just before the menu is seen, so that the entry does not depend on a change
    // signal alone.
    connect(setting, &QMenu::aboutToShow, this, &OptionsMenu::refreshEntries);
    refreshEntries();
}

void OptionsMenu::addTrayEntries(QMenu *tray)
{
    tray->addSeparator();
    tray->addAction(m_quietHour);
    tray->addAction(m_quietTomorrow);
    tray->addAction(m_speakAgain);
    connect(tray, &QMenu::aboutToShow, this, &OptionsMenu::refreshEntries);
}

void OptionsMenu::refreshEntries()
{
    // A valid end time means that a quiet time is set: only then can the user speak again, and the
    // entry tells the description in brackets.
    const options::QuietTime &quiet = m_options.quiet();
    const QDateTime until = quiet.until();
    m_speakAgain->setEnabled(until.isValid());
    m_speakAgain->setText(
        until.isValid() ? u"Speak a&gain (%1)"_s.arg(quiet.description()) : u"Speak a&gain"_s);
}

options::OptionsDialog *OptionsMenu::showDialog(QWidget *parent)
{
    // A dialog that is open already is brought forward with its unsaved edits, not built anew.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return m_dialog;
    }
    m_dialog = new options::OptionsDialog(m_options.options(), m_options.autostart().isEnabled(),
        m_sound.outputs(), m_options.quietNote(), parent);
    // Closing deletes the dialog and so clears m_dialog; the next call builds one from the options
    // as they are then.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The Output list follows the sound server while the dialog is open.
    auto *follow = new QTimer(m_dialog);
    follow->setInterval(OutputsRefreshMs);
    // The timer is the dialog's child and the dialog is the connection's context, so both end with
    // it and the plain pointer is not used afterwards.
    connect(follow, &QTimer::timeout, m_dialog,
        [this, dialog = m_dialog.data()] { dialog->setOutputs(m_sound.outputs()); });
    follow->start();
    connect(m_dialog, &QDialog::accepted, this, [this] {
        if (m_dialog)
            m_options.apply(m_dialog->options(), m_dialog->autostart());
    });
    // Returns at once instead of waiting for an answer, which is why the result is taken in the
    // accepted handler above.
    m_dialog->open();
    return m_dialog;
}

options::OptionsDialog *OptionsMenu::dialog() const
{
    return m_dialog;
}

} // namespace app
