// The options as the user reaches them: Options…, Quiet for 1 hour, Quiet until tomorrow and
// Speak again in the Setting and tray menus, and the Options dialog, whose O.K. hands what it
// holds to the options.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;
class SoundOutput;

namespace options {
class ClockOptions;
class OptionsDialog;
} // namespace options

namespace app {

class OptionsMenu : public QObject
{
    Q_OBJECT
public:
    // How often the open dialog's Output list asks the sound server's list (ms).
    static constexpr int OutputsRefreshMs = 1000;

    OptionsMenu(options::ClockOptions &options, SoundOutput &sound, QObject *parent = nullptr);
    ~OptionsMenu() override;

    // Appends Options…, Quiet for 1 hour, Quiet until tomorrow and Speak again to the menu.
    void addMenuEntries(QMenu *setting);
    // Appends the three Quiet entries to the tray's menu (after its own, which keep their places).
    void addTrayEntries(QMenu *tray);
    QAction *optionsEntry() const { return m_optionsEntry; }
    QAction *quietHourEntry() const { return m_quietHour; }
    QAction *quietTomorrowEntry() const { return m_quietTomorrow; }
    QAction *speakAgainEntry() const { return m_speakAgain; }

    // Shows the Options dialog (one at a time) over parent; its O.K. applies what it holds.
    options::OptionsDialog *showDialog(QWidget *parent);
    options::OptionsDialog *dialog() const;

private:
    void refreshEntries();

    options::ClockOptions &m_options;
    SoundOutput &m_sound;
    QAction *m_optionsEntry;
    QAction *m_quietHour;
    QAction *m_quietTomorrow;
    QAction *m_speakAgain;
    QPointer<options::OptionsDialog> m_dialog;
};

} // namespace app
