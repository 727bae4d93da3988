// Decoding a settings line: UTF-8 when the bytes are valid UTF-8, else code page 932.
#include "settings/TextDecoding.h"

#include <utility>

namespace settings {

// The whole file goes through the transcoder first, so UTF-16 input meets the same checks as
// UTF-8. why must not be null: it is cleared on success, which is how a caller tells an empty file
// from a rejected one.
QString decodeKeyValueFile(QByteArrayView raw, QString *why)
{
    FileTextTranscoder transcoder;
    QByteArray bytes = transcoder.feed(raw);
    bytes += transcoder.finish();
    // A zero byte is valid UTF-8, so the decoder below would let it through.
    if (bytes.contains('\0')) {
        *why = QStringLiteral("is no text file");
        return QString();
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError()) {
        *why = QStringLiteral("is not UTF-8 text");
        return QString();
    }
    why->clear();
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

QString oneLine(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Dropped, not replaced by a blank: "a", line feed, "b" becomes "ab".
        if (c.category() != QChar::Other_Control)
            out.append(c);
    }
    return out;
}

QString decodeText(QByteArrayView bytes)
{
    // One invalid byte sends the whole line to code page 932.
    if (!bytes.isValidUtf8())
        return decodeCp932(bytes);
    // A byte order mark inside the file is a character of the text, not a mark to drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

QByteArray FileTextTranscoder::feed(QByteArrayView bytes)
{
    if (m_form == Form::Bytes)
        return bytes.toByteArray();
    if (m_form == Form::Utf16)
        return decodeUtf16(bytes);
    // A chunk may hold a single byte, too few to tell a mark, so bytes gather here until there are
    // two.
    m_head.append(bytes);
    if (m_head.size() < 2)
        return {};
    const QByteArray head = std::exchange(m_head, {});
    const bool little = head.startsWith("\xFF\xFE");
    const bool big = head.startsWith("\xFE\xFF");
    if (!little && !big) {
        m_form = Form::Bytes;
        return head;
    }
    m_form = Form::Utf16;
    m_utf16 = QStringDecoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decodeUtf16(QByteArrayView(head).sliced(2));
}

QByteArray FileTextTranscoder::decodeUtf16(QByteArrayView bytes)
{
    // Tracks only parity, for finish(): chunks of 3 and 5 bytes set it and clear it again.
    if (bytes.size() % 2 != 0)
        m_oddByte = !m_oddByte;
    // The held half goes in front before the surrogate check, so a pair split between chunks
    // counts as whole.
    QString text = m_pendingHigh + m_utf16.decode(bytes);
    m_pendingHigh.clear();
    // A pair cut between chunks is joined with the next chunk.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        m_pendingHigh = text.back();
        text.chop(1);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

QByteArray FileTextTranscoder::finish()
{
    if (m_form == Form::Undecided) {
        m_form = Form::Bytes;
        return std::exchange(m_head, {}); // a file of one byte
    }
    if (m_form != Form::Utf16)
        return {};
    QByteArray out;
    // Both can apply: after a little-endian mark, 3D D8 41 leaves a high surrogate and an odd
    // byte, giving two replacement characters.
    if (!m_pendingHigh.isEmpty())
        out += "\xEF\xBF\xBD";
    if (m_oddByte)
        out += "\xEF\xBF\xBD";
    m_pendingHigh.clear();
    m_oddByte = false;
    return out;
}

} // namespace settings
