// A fresh temporary folder made the working directory for one test (tavi01.ini and voice
// folders are looked for there); the previous working directory comes back when it goes.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class ScratchDir
{
public:
    ScratchDir()
        : m_old(QDir::currentPath())
    {
        m_current = m_dir.isValid() && QDir::setCurrent(m_dir.path());
    }
    ~ScratchDir() { QDir::setCurrent(m_old); }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool isValid() const { return m_dir.isValid() && m_current; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_old;
    bool m_current = false;
};
