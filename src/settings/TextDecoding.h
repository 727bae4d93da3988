// Turning the bytes of a settings line into text: UTF-8 when valid, else code page 932.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace settings {

// The files this clock writes are UTF-8; older ones carry the 8-bit code page of Japanese
// Windows systems. Each line is decoded on its own, so one such line does not change how
// the others read.
QString decodeText(QByteArrayView bytes);

// Code page 932 (Shift-JIS as Windows extends it). A byte that starts no character of the
// code page, or a lead byte cut off by the end, gives U+FFFD and decoding goes on after it.
// Defined in the platform's own file.
QString decodeCp932(QByteArrayView bytes);

} // namespace settings
