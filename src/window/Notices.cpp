// Notices: standard error, and a box that leaves the clock running or the tray's message.
#include "window/Notices.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace app {

namespace {

// The Language menu chose nothing (no settings file): Folder is empty.
QString voiceName(const QString &voice)
{
    return voice.isEmpty() ? u"(none chosen)"_s : u"\"%1\""_s.arg(voice);
}

} // namespace

Notices::Notices(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void Notices::setPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
    m_presenterSet = true;
}

QString Notices::checkCommand(const QString &folder, const QString &typeCode)
{
    // Quoted for a shell: voice folders may hold blanks.
    QString quoted = folder;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u"tavi-voicegen --check '%1' --type %2"_s.arg(quoted, typeCode);
}

void Notices::clipsUnplayable(const QList<UnplayableClip> &clips)
{
    QList<UnplayableClip> fresh;
    QStringList matters;
    for (const UnplayableClip &c : clips) {
        // A voice whose folder is gone would otherwise be told again for each new clip name.
        const bool noFolder = !QFileInfo(c.folder).isDir();
        const QString key = c.folder + u'\n' + (noFolder ? QString() : c.clip);
        if (m_toldClips.contains(key))
            continue;
        m_toldClips.insert(key);
        fresh.append(c);
        const QString matter = noFolder ? u"its folder %1 does not exist"_s.arg(c.folder)
                                        : u"the clip %1 cannot be played (%2)"_s.arg(c.clip, c.why);
        matters.append(matter);
        const QString line = u"tavi: the voice %1 did not say %2: %3; check it with: %4\n"_s.arg(
            voiceName(c.voice), c.time, matter, checkCommand(c.folder, c.typeCode));
        std::fputs(line.toLocal8Bit().constData(), stderr);
    }
    if (fresh.isEmpty())
        return;

    const UnplayableClip &first = fresh.constFirst();
    const QString text
        = u"The voice %1 could not say %2, so nothing was said: %3. The clock goes "
          "on. To check the whole voice, run:\n%4"_s.arg(voiceName(first.voice), first.time,
              matters.join(u"; "_s), checkCommand(first.folder, first.typeCode));
    m_told.append(text);
    show(u"TAVI: a voice could not speak"_s, text);
}

void Notices::tell(const QString &title, const QString &text)
{
    std::fputs(u"tavi: %1\n"_s.arg(text).toLocal8Bit().constData(), stderr);
    m_told.append(text);
    show(title, text);
}

void Notices::show(const QString &title, const QString &text)
{
    if (m_presenterSet) {
        if (m_presenter)
            m_presenter(title, text);
        return;
    }
    showBox(title, text);
}

void Notices::showBox(const QString &title, const QString &text)
{
    if (!m_window)
        return;
    // Not modal: the clock keeps ticking and speaking while the box is open.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, m_window);
    box->setObjectName(u"notice"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace app
