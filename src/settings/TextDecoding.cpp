// Decoding a settings line: UTF-8 when the bytes are valid UTF-8, else code page 932.
#include "settings/TextDecoding.h"

#include <QStringDecoder>

namespace settings {

QString decodeText(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return decodeCp932(bytes);
    // A byte order mark inside the file is a character of the text, not a mark to drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

} // namespace settings
