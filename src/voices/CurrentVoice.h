// The voice the clock speaks with: its folder ("English", or "Random" for a voice drawn at
// each announcement) and the type code of the grammar last looked up for it.
#pragma once

#include <QObject>
#include <QString>

namespace voices {

class CurrentVoice : public QObject
{
    Q_OBJECT
public:
    explicit CurrentVoice(QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    bool isRandom() const { return m_folder == u"Random"; }

    // The grammar's type code ("En"); the one of the last voice looked up while the current
    // folder is in no slot.
    QString typeCode() const { return m_typeCode; }
    void setTypeCode(const QString &code);

signals:
    void changed();

private:
    QString m_folder;
    QString m_typeCode;
};

} // namespace voices
