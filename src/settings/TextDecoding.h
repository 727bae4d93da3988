// Turning the bytes of a settings line into text: UTF-8 when valid, else code page 932; and
// the UTF-16 of a file a Windows editor saved as "Unicode" into UTF-8 before it is split.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace settings {

// The files this clock writes are UTF-8; older ones carry the 8-bit code page of Japanese
// Windows systems. Each line is decoded on its own, so one such line does not change how
// the others read.
QString decodeText(QByteArrayView bytes);

// A small key=value file of the clock's (the options, the alarms): UTF-8, or UTF-16 as an
// editor saves "Unicode", its byte order mark dropped. Empty, with *why set ("is no text
// file", "is not UTF-8 text"), when it is neither.
QString decodeKeyValueFile(QByteArrayView bytes, QString *why);

// text without its control characters, so that a value written on one line stays one line.
QString oneLine(const QString &text);

// Code page 932 (Shift-JIS as Windows extends it). A byte that starts no character of the
// code page, or a lead byte cut off by the end, gives U+FFFD and decoding goes on after it.
// Defined in the platform's own file.
QString decodeCp932(QByteArrayView bytes);

// A file that begins with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian) is
// UTF-16: its text comes out as UTF-8, the mark dropped, so that lines split and decode as in
// any other file. Every other file comes out byte for byte. Bytes come in chunks of any size;
// a character cut between chunks is joined. A last byte without its partner (an odd count)
// comes out as U+FFFD, so the line it ends keeps what came before; a file of the mark alone
// is an empty file. Surrogates without their partner come out as U+FFFD.
class FileTextTranscoder
{
public:
    QByteArray feed(QByteArrayView bytes);
    // The end of the file.
    QByteArray finish();

private:
    enum class Form { Undecided, Bytes, Utf16 };
    QByteArray decodeUtf16(QByteArrayView bytes);

    Form m_form = Form::Undecided;
    QByteArray m_head; // the first bytes, until they tell the form
    QStringDecoder m_utf16;
    bool m_oddByte = false; // a byte of a UTF-16 unit waits for its partner
    QString m_pendingHigh; // the first half of a surrogate pair, waiting for the second
};

} // namespace settings
