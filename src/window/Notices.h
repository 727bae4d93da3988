// Telling the user what went wrong without being asked: a line on standard error and a notice
// a screen reader reads (a box that does not block the clock, or the tray's message). Each
// matter is told once per run, so a clock that keeps failing the same way does not pile up
// boxes.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace app {

// A clip an announcement needed and could not play.
struct UnplayableClip
{
    QString voice; // the voice's folder name as the clock knows it ("English")
    QString folder; // that folder as an absolute path, for the checker command
    QString typeCode; // the grammar it was spoken with ("En")
    QString time; // the time that was not said ("09:57 AM")
    QString clip; // the clip's file name ("57m.wav")
    QString why; // in a few words ("no such file")
};

class Notices : public QObject
{
    Q_OBJECT
public:
    using Presenter = std::function<void(const QString &title, const QString &text)>;

    // Notices are shown as boxes over window (which stays usable meanwhile) until a presenter
    // is set; without a window they go to standard error alone.
    explicit Notices(QWidget *window = nullptr);

    // Shows notices some other way (the tray's message); an empty presenter shows none.
    void setPresenter(Presenter presenter);

    // Nothing of an announcement was spoken because of these clips: each voice and clip not
    // told yet this run gets a line on standard error, and those together one notice. A voice
    // whose folder does not exist is told once, as clip "*".
    void clipsUnplayable(const QList<UnplayableClip> &clips);

    // A notice of its own (an alarm missed, a file not saved): a line on standard error and the
    // notice, every time it is told.
    void tell(const QString &title, const QString &text);

    // The notice as a box over the window, which stays usable meanwhile (what a presenter falls
    // back on).
    void showBox(const QString &title, const QString &text);

    // What has been told this run, each notice's text in turn.
    QStringList told() const { return m_told; }

    // The command that checks a whole voice folder.
    static QString checkCommand(const QString &folder, const QString &typeCode);

private:
    void show(const QString &title, const QString &text);

    QPointer<QWidget> m_window;
    Presenter m_presenter;
    bool m_presenterSet = false;
    QSet<QString> m_toldClips; // voice + clip
    QStringList m_told;
};

} // namespace app
