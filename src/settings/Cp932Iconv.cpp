// Code page 932 decoding through the C library's iconv (POSIX systems).
#include "settings/TextDecoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace settings {

namespace {

// One converter per thread: opening one costs far more than a line's conversion.
struct Converter
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    Converter() = default;
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    ~Converter()
    {
        if (usable())
            iconv_close(cd);
    }
    bool usable() const { return cd != iconv_t(-1); }
};

constexpr char Replacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

} // namespace

QString decodeCp932(QByteArrayView bytes)
{
    thread_local Converter converter;
    if (!converter.usable()) {
        // Without the code page only the ASCII part can be told.
        QString text;
        text.reserve(bytes.size());
        for (const char c : bytes)
            text.append(uchar(c) < 0x80 ? QChar(uchar(c)) : QChar(QChar::ReplacementCharacter));
        return text;
    }

    // Each input byte gives at most 3 bytes of UTF-8: a one-byte character (half-width
    // katakana) at most 3, a two-byte character at most 3, a replacement 3.
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data()); // iconv's signature; the input is not written
    size_t inLeft = size_t(bytes.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(converter.cd, &in, &inLeft, &to, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break; // E2BIG cannot happen with the room reserved above
        std::memcpy(to, Replacement, 3);
        to += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(to - out.data());
    return QString::fromUtf8(out);
}

} // namespace settings
