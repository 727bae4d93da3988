// Stream properties for the sound server: PulseAudio and PipeWire's PulseAudio service read
// them from PULSE_PROP when the client connects; other platforms have nothing to set.
#include "speech/AudioPlatform.h"

#include <QByteArray>
#include <QtGlobal>
#include <utility>

namespace speech {

void nameAudioStreams()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    static bool named = false;
    if (std::exchange(named, true))
        return;
    // "event" is the role of short sounds that announce something. Properties the user has
    // put in PULSE_PROP come after ours and so win.
    QByteArray props = "application.name='TAVI' media.role='event'";
    const QByteArray own = qgetenv("PULSE_PROP");
    if (!own.isEmpty())
        props += ' ' + own;
    qputenv("PULSE_PROP", props);
#endif
}

} // namespace speech
