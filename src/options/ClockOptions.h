// The options at work: read from tavi-options.ini at start, applied to the sound output, asked
// before each interval and alarm announcement (quiet time, volume, chime), changed through
// apply() and the quiet time, and saved at once. Held by main beside the window; the window
// sees it as its AnnouncementGate, and its menu entries and dialog (window/OptionsMenu) show it.
#pragma once

#include "options/Autostart.h"
#include "options/Options.h"
#include "options/QuietTime.h"
#include "speech/AnnouncementGate.h"

#include <QObject>
#include <QString>
#include <functional>

class Clock;
class MessageBoxes;
class SoundOutput;

namespace options {

// The built-in chime, made by the voice generator beside tavi01.ini.
inline constexpr QStringView BuiltInChimeFile = u"tavi-chime.wav";
// A voice folder's own chime.
inline constexpr QStringView VoiceChimeFile = u"chime.wav";

class ClockOptions : public QObject, public AnnouncementGate
{
    Q_OBJECT
public:
    // Problems (a bad options file, a chime that does not play) go to report; standard error
    // unless set otherwise.
    using Report = std::function<void(const QString &)>;
    // What the desktop says and does, from objects beside the options (none by default).
    struct Desktop
    {
        std::function<bool()> doNotDisturb; // the desktop says "do not disturb" now
        std::function<void()> pauseMedia; // pauses the media players that play
        std::function<void()> resumeMedia; // plays again those pauseMedia paused
    };

    ClockOptions(Clock &clock, SoundOutput &sound, MessageBoxes &boxes, QObject *parent = nullptr);
    ~ClockOptions() override;

    void setReport(Report report) { m_report = std::move(report); }
    // The program the autostart entry starts (this executable unless set).
    void setProgram(const QString &program) { m_program = program; }
    void setDesktop(Desktop desktop) { m_desktop = std::move(desktop); }
    // The desktop's do-not-disturb changed: the announcements and notes follow it.
    void desktopChanged() { emit changed(); }

    // Reads the options file of the working directory and applies it. Every problem is
    // reported; a missing or broken file gives the defaults.
    void load();
    // Takes options from the dialog: applied at once, saved, the autostart entry written or
    // removed. False, after telling the user, when the file or the entry could not be written
    // (the options still hold until the clock ends).
    bool apply(const Options &options, bool autostart);

    // quietUntil is the quiet time's end as stored.
    Options options() const;
    QuietTime &quiet() { return m_quiet; }
    const Autostart &autostart() const { return m_autostart; }
    // Whether the window stays hidden at start: asked for, and a tray there to bring it back.
    bool startsHidden(bool trayAvailable) const;

    // A few words for the tray's tooltip: quiet until when, a silent volume; empty otherwise.
    QString note() const;
    // Why interval announcements are quiet now, in words ("quiet until 11:15 AM"); empty when
    // they speak.
    QString quietNote() const;
    // Interval announcements are quiet because the desktop says do not disturb.
    bool quietForTheDesktop() const;

    // AnnouncementGate
    bool begin(Kind kind, const QString &folder, QString *lead, double level = 1.0) override;
    void playing(Kind kind) override;
    void end(Kind kind) override;

    // The chime to play before an interval announcement with the voice folder, checked to
    // play; empty for none. A chime that does not play is reported once, and the next one
    // down (the voice's own, the built-in one, none) is used.
    QString chimeFor(const QString &folder);

signals:
    void changed();

private:
    // How often, and how far apart (ms), the outputs are asked for at start.
    static constexpr int OutputCheckTries = 20;
    static constexpr int OutputCheckMs = 250;

    void applyToSound();
    void checkOutput(int triesLeft);
    void quietChanged();
    bool save();
    void reportOnce(const QString &problem);

    Clock &m_clock;
    SoundOutput &m_sound;
    MessageBoxes &m_boxes;
    Report m_report;
    Desktop m_desktop;
    bool m_mediaPaused = false;
    QString m_program;
    Options m_options;
    QString m_unreadable; // why the options file there could not be read at start
    QuietTime m_quiet;
    Autostart m_autostart;
    QStringList m_reported;
};

} // namespace options
