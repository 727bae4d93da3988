// The current voice.
#include "voices/CurrentVoice.h"

namespace voices {

CurrentVoice::CurrentVoice(QObject *parent)
    : QObject(parent)
{
}

void CurrentVoice::setFolder(const QString &folder)
{
    // An unchanged name emits nothing, so a slot setting it again from changed() does not recurse.
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit changed();
}

void CurrentVoice::setTypeCode(const QString &code)
{
    if (code == m_typeCode)
        return;
    // Stored before changed(), so directly connected slots already read the new code.
    m_typeCode = code;
    emit changed();
}

} // namespace voices
