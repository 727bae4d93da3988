// Decoding a clip file into the output stream's format: the file is opened without blocking and
// checked on its descriptor, libsndfile reads it into float, libsoxr converts its rate, and its
// channels are mapped to the stream's.
#include "speech/ClipDecoder.h"

#include "settings/Descriptor.h"
#include "speech/ClipPath.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// Frames read from the file at a time, and the most the resampler gives back at a time.
constexpr sf_count_t BlockFrames = 4096;
constexpr size_t MaxResampled = 65536;
// Chunks looked at before the sound data; a header with more is not one a recorder writes.
constexpr int MaxChunks = 256;
// Stream formats this decoder produces.
constexpr int MinStreamRate = 8000;
constexpr int MaxStreamRate = 384000;
constexpr int MaxStreamChannels = 8;

struct SndfileCloser
{
    void operator()(SNDFILE *f) const { sf_close(f); }
};

struct SoxrDeleter
{
    void operator()(soxr_t s) const { soxr_delete(s); }
};

// libsndfile reads the clip through these, from the descriptor that was checked, never past
// the size it had then. (Given the descriptor itself, libsndfile 1.2.0 closes it when the open
// fails even when asked not to, and the number, reused by another thread's open meanwhile, is
// then closed a second time.)
struct FileReader
{
    int fd;
    int64_t size;
    // Where four bytes are read as 0xFF whatever the file holds there (see SoundData);
    // nowhere when negative.
    int64_t openSizeAt = -1;
    int64_t position = 0;

    static sf_count_t length(void *user) { return static_cast<FileReader *>(user)->size; }
    static sf_count_t seek(sf_count_t offset, int whence, void *user)
    {
        auto *r = static_cast<FileReader *>(user);
        const int64_t base = whence == SEEK_CUR ? r->position : whence == SEEK_END ? r->size : 0;
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return -1;
        r->position = base + offset;
        return r->position;
    }
    static sf_count_t read(void *data, sf_count_t count, void *user)
    {
        auto *r = static_cast<FileReader *>(user);
        const int64_t wanted = std::min<int64_t>(count, r->size - r->position);
        int64_t done = 0;
        while (done < wanted) {
            const ssize_t got = ::pread(r->fd, static_cast<char *>(data) + done,
                size_t(wanted - done), off_t(r->position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        if (r->openSizeAt >= 0) {
            for (int64_t i = std::max(r->openSizeAt, r->position);
                 i < std::min(r->openSizeAt + 4, r->position + done); ++i)
                static_cast<unsigned char *>(data)[i - r->position] = 0xFF;
        }
        r->position += done;
        return done;
    }
    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t tell(void *user) { return static_cast<FileReader *>(user)->position; }

    static inline SF_VIRTUAL_IO callbacks{ length, seek, read, write, tell };
};

// What tells one version of a file from another.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileIdentity identityOf(const struct stat &st)
{
    return { st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim };
}

// Files libsndfile could not open, with the reason. libsndfile 1.2.0 leaks about 6 KB each
// time it fails to open a damaged Ogg file, and a voice with such a clip is asked for it every
// minute: the same version of a file is refused again without being opened. Used under the
// open lock.
class OpenFailures
{
public:
    bool find(const FileIdentity &identity, QString *problem) const
    {
        for (const auto &[known, why] : m_failures) {
            if (known == identity) {
                *problem = why;
                return true;
            }
        }
        return false;
    }
    void add(const FileIdentity &identity, const QString &problem)
    {
        if (m_failures.size() >= MaxFailures)
            m_failures.erase(m_failures.begin());
        m_failures.emplace_back(identity, problem);
    }

private:
    static constexpr size_t MaxFailures = 256;
    std::vector<std::pair<FileIdentity, QString>> m_failures;
};

OpenFailures &openFailures()
{
    static OpenFailures failures;
    return failures;
}

DecodeResult refused(const QString &problem)
{
    DecodeResult r;
    r.problem = problem;
    return r;
}

// What the header of a WAVE (RIFF, RIFX, RF64, BW64) or AIFF container says of its sound data.
struct SoundData
{
    // The data chunk names more bytes than the file holds: the clip was cut short. libsndfile
    // shortens such a chunk to what is there and says nothing, so it would otherwise pass for
    // whole.
    bool cutShort = false;
    // Where the WAVE data chunk's size is, when it says 0 and means "to the end of the file":
    // libsndfile is shown 0xFFFFFFFF there. A recorder writing to a pipe cannot go back to fill
    // the sizes in and leaves them 0xFFFFFFFF, which libsndfile itself takes for "to the end"
    // (as for any size beyond the end, it reads the whole frames that are there), or 0, which it
    // takes for no sound at all.
    int64_t openSizeAt = -1;
};

SoundData inspectSoundData(int fd, int64_t size)
{
    unsigned char head[12];
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return {};
    const auto is
        = [](const unsigned char *p, const char *id) { return std::memcmp(p, id, 4) == 0; };
    const bool wave = (is(head, "RIFF") || is(head, "RIFX") || is(head, "RF64") || is(head, "BW64"))
        && is(head + 8, "WAVE");
    const bool aiff = is(head, "FORM") && (is(head + 8, "AIFF") || is(head + 8, "AIFC"));
    if (!wave && !aiff)
        return {};
    const bool bigEndian = aiff || is(head, "RIFX");
    const auto read32 = [bigEndian](const unsigned char *p) {
        return bigEndian ? qFromBigEndian<uint32_t>(p) : qFromLittleEndian<uint32_t>(p);
    };
    const char *dataId = aiff ? "SSND" : "data";
    // What the container says it holds after its first 8 bytes, where that is a size at all.
    const uint32_t containerSize = read32(head + 4);
    const bool containerSized = containerSize != 0 && containerSize != 0xFFFFFFFFu;

    uint64_t ds64DataSize = 0; // RF64: the real size of a data chunk that says 0xFFFFFFFF
    int64_t offset = 12;
    for (int i = 0; i < MaxChunks && offset + 8 <= size; ++i) {
        unsigned char chunk[8];
        if (::pread(fd, chunk, sizeof chunk, offset) != ssize_t(sizeof chunk))
            return {};
        const uint32_t length = read32(chunk + 4);
        if (is(chunk, "ds64") && length >= 16) {
            unsigned char ds64[16];
            if (::pread(fd, ds64, sizeof ds64, offset + 8) == ssize_t(sizeof ds64))
                ds64DataSize = qFromLittleEndian<uint64_t>(ds64 + 8);
        }
        if (!is(chunk, dataId)) {
            offset += 8 + int64_t(length) + (length & 1); // chunks are padded to an even size
            continue;
        }
        const int64_t start = offset + 8;
        if (wave && length == 0xFFFFFFFFu && ds64DataSize == 0)
            return {}; // to the end of the file
        // 0 is "to the end" too, unless the container's own size says that more chunks follow
        // this one: then it is a data chunk that really is empty.
        if (wave && length == 0 && ds64DataSize == 0 && size > start
            && (!containerSized || 8 + int64_t(containerSize) <= start))
            return { .openSizeAt = offset + 4 };
        const uint64_t declared = length == 0xFFFFFFFFu && ds64DataSize > 0 ? ds64DataSize : length;
        return { .cutShort = uint64_t(start) + declared > uint64_t(size) };
    }
    return {};
}

// Left and right weights of each channel of a clip with more than two, by where its speaker
// stands, as a home receiver mixes them: a front side channel goes to its side whole, the
// centre and the surround channels at -3 dB, the low-frequency channel not at all. A mix that
// comes out above full scale is scaled down as a whole afterwards (see decodeClip).
std::vector<std::array<float, 2>> stereoWeights(SNDFILE *sf, int channels)
{
    std::vector<int> map(static_cast<size_t>(channels), SF_CHANNEL_MAP_INVALID);
    if (!sf_command(sf, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int)))) {
        // No map in the file: the WAVE files' default speaker order.
        static constexpr std::array<int, 11> waveOrder{ SF_CHANNEL_MAP_FRONT_LEFT,
            SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_LFE,
            SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT,
            SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
            SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT };
        for (size_t c = 0; c < map.size() && c < waveOrder.size(); ++c)
            map[c] = waveOrder[c];
    }
    constexpr float Centre = 0.70710678f; // -3 dB
    std::vector<std::array<float, 2>> weights(static_cast<size_t>(channels));
    for (size_t c = 0; c < weights.size(); ++c) {
        switch (map[c]) {
        case SF_CHANNEL_MAP_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
            weights[c] = { 1.0f, 0.0f };
            break;
        case SF_CHANNEL_MAP_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
            weights[c] = { 0.0f, 1.0f };
            break;
        case SF_CHANNEL_MAP_REAR_LEFT:
        case SF_CHANNEL_MAP_SIDE_LEFT:
        case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
        case SF_CHANNEL_MAP_TOP_REAR_LEFT:
            weights[c] = { Centre, 0.0f };
            break;
        case SF_CHANNEL_MAP_REAR_RIGHT:
        case SF_CHANNEL_MAP_SIDE_RIGHT:
        case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
        case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
            weights[c] = { 0.0f, Centre };
            break;
        case SF_CHANNEL_MAP_LFE:
            weights[c] = { 0.0f, 0.0f };
            break;
        case SF_CHANNEL_MAP_MONO:
        case SF_CHANNEL_MAP_CENTER:
        case SF_CHANNEL_MAP_FRONT_CENTER:
        case SF_CHANNEL_MAP_REAR_CENTER:
        case SF_CHANNEL_MAP_TOP_CENTER:
        case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
        case SF_CHANNEL_MAP_TOP_REAR_CENTER:
            weights[c] = { Centre, Centre };
            break;
        default: // a speaker of unknown place, or an ambisonic component: -3 dB to each side
            weights[c] = { Centre, Centre };
            break;
        }
    }
    return weights;
}

// What a speaker can take: anything not a number is silence, anything beyond full scale is
// limited to it.
inline float safeSample(float v)
{
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// Turns the clip's channels into those the resampler works on ("mid"): mono stays mono (it is
// duplicated after resampling), a mono stream takes the mean of all channels, a clip with as
// many channels as the stream keeps them, and any other is mixed to stereo.
class ChannelMixer
{
public:
    ChannelMixer(SNDFILE *sf, int inChannels, int outChannels)
        : m_in(inChannels)
    {
        if (inChannels == 1 || outChannels == 1)
            m_mid = 1;
        else if (inChannels == outChannels || inChannels == 2)
            m_mid = inChannels;
        else
            m_mid = 2;
        if (m_mid == 2 && m_in > 2)
            m_weights = stereoWeights(sf, inChannels);
    }
    int midChannels() const { return m_mid; }
    // Whether channels are added up, so that the sum may exceed full scale.
    bool adds() const { return !m_weights.empty(); }

    void mix(const float *in, sf_count_t frames, float *mid) const
    {
        const size_t n = size_t(frames);
        const size_t inCh = size_t(m_in);
        if (m_mid == m_in) {
            for (size_t i = 0; i < n * inCh; ++i)
                mid[i] = safeSample(in[i]);
        } else if (m_mid == 1) {
            for (size_t f = 0; f < n; ++f) {
                float sum = 0;
                for (size_t c = 0; c < inCh; ++c)
                    sum += safeSample(in[f * inCh + c]);
                mid[f] = sum / float(inCh);
            }
        } else {
            for (size_t f = 0; f < n; ++f) {
                float l = 0;
                float r = 0;
                for (size_t c = 0; c < inCh; ++c) {
                    const float v = safeSample(in[f * inCh + c]);
                    l += v * m_weights[c][0];
                    r += v * m_weights[c][1];
                }
                mid[2 * f] = l;
                mid[2 * f + 1] = r;
            }
        }
    }

private:
    int m_in;
    int m_mid = 1;
    std::vector<std::array<float, 2>> m_weights;
};

// Appends frames of mid channels to out in the stream's channels: mono goes to every
// channel, stereo to the first two of a wider stream, and the rest stays silent. Never more
// than maxSamples are held.
void appendFrames(std::vector<float> &out, const float *mid, size_t frames, int midChannels,
    int outChannels, size_t maxSamples)
{
    const size_t outCh = size_t(outChannels);
    frames = std::min(frames, (maxSamples - out.size()) / outCh);
    if (midChannels == outChannels) {
        out.insert(out.end(), mid, mid + frames * outCh);
        return;
    }
    const size_t midCh = size_t(midChannels);
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < outCh; ++c) {
            const float v = midCh == 1 ? mid[f] : (c < midCh ? mid[f * midCh + c] : 0.0f);
            out.push_back(v);
        }
    }
}

} // namespace

DecodeResult decodeClip(const QString &path, const StreamFormat &format)
{
    if (format.rate < MinStreamRate || format.rate > MaxStreamRate || format.channels < 1
        || format.channels > MaxStreamChannels)
        return refused(u"the output format (%1 Hz, %2 channels) is not one clips are made for"_s
                           .arg(format.rate)
                           .arg(format.channels));
    const QString file = resolveClipPath(path);
    if (file.isEmpty())
        return refused(u"missing"_s);

    // Opened without blocking, so that a FIFO or a device put in a clip's place cannot hold
    // the caller; what it is, is asked of the descriptor itself.
    const QByteArray name = QFile::encodeName(file);
    const settings::Descriptor fd(
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        return refused(
            error == ENOENT ? u"missing"_s : u"cannot be opened: %1"_s.arg(qt_error_string(error)));
    }
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0)
        return refused(u"cannot be read: %1"_s.arg(qt_error_string(errno)));
    if (S_ISDIR(st.st_mode))
        return refused(u"a folder, not a clip"_s);
    if (!S_ISREG(st.st_mode))
        return refused(u"not a regular file"_s);
    if (st.st_size == 0)
        return refused(u"empty (0 bytes)"_s);
    if (st.st_size > ClipLimitBytes)
        return refused(u"too large: %1 MiB, clips may have %2 MiB"_s.arg(st.st_size >> 20)
                           .arg(ClipLimitBytes >> 20));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
        return refused(u"cannot be read: %1"_s.arg(qt_error_string(errno)));
    const SoundData sound = inspectSoundData(fd.get(), int64_t(st.st_size));
    if (sound.cutShort)
        return refused(u"damaged: ends before its declared length"_s);

    const FileIdentity identity = identityOf(st);
    FileReader reader{ fd.get(), int64_t(st.st_size), sound.openSizeAt };
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> sf;
    {
        // libsndfile keeps the reason an open failed in one variable for the whole process.
        static std::mutex openMutex;
        const std::lock_guard lock(openMutex);
        QString known;
        if (openFailures().find(identity, &known))
            return refused(known);
        sf.reset(sf_open_virtual(&FileReader::callbacks, SFM_READ, &info, &reader));
        if (!sf) {
            const int error = sf_error(nullptr);
            const QString why = QString::fromUtf8(sf_error_number(error));
            const QString problem = error == SF_ERR_MALFORMED_FILE
                ? u"damaged: %1"_s.arg(why)
                : u"not a sound file: %1"_s.arg(why);
            openFailures().add(identity, problem);
            return refused(problem);
        }
    }
    if (info.samplerate < ClipMinRate || info.samplerate > ClipMaxRate)
        return refused(
            u"its rate of %1 Hz cannot be played (%2 Hz to %3 Hz can)"_s.arg(info.samplerate)
                .arg(ClipMinRate)
                .arg(ClipMaxRate));
    if (info.channels < 1)
        return refused(u"has no channels"_s);
    if (info.frames <= 0)
        return refused(u"holds no sound"_s);
    // Integer data is scaled to [-1, 1]; float data is passed through and made safe below.
    sf_command(sf.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const int inChannels = info.channels;
    const int outChannels = format.channels;
    const int64_t limitIn = int64_t(ClipLimitSeconds) * info.samplerate;
    const int64_t limitOut = int64_t(ClipLimitSeconds) * format.rate;
    const ChannelMixer mixer(sf.get(), inChannels, outChannels);
    const int midChannels = mixer.midChannels();
    const bool resample = info.samplerate != format.rate;
    const double ratio = double(format.rate) / double(info.samplerate);

    std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> soxr;
    if (resample) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // the caller's thread only
        soxr.reset(soxr_create(double(info.samplerate), double(format.rate), unsigned(midChannels),
            &error, &io, &quality, &runtime));
        if (!soxr || error)
            return refused(u"its rate of %1 Hz cannot be converted: %2"_s.arg(info.samplerate)
                               .arg(QString::fromUtf8(error ? error : "no resampler")));
    }

    // The memory held is bounded by the shorter of the declared length and the limit, in the
    // stream's format, whatever the header claims.
    const int64_t expectedOut
        = std::min(limitOut, int64_t(std::ceil(double(std::min(info.frames, limitIn)) * ratio)));
    const size_t maxSamples = size_t(limitOut) * size_t(outChannels);
    DecodeResult result;
    result.clip.format = format;
    std::vector<float> &out = result.clip.samples;
    out.reserve(size_t(expectedOut) * size_t(outChannels));

    std::vector<float> in(size_t(BlockFrames) * size_t(inChannels));
    std::vector<float> mid(size_t(BlockFrames) * size_t(midChannels));
    // Room for what one block turns into and for the resampler's tail, within a bound: a clip
    // at 40 Hz becomes 9600 times as many frames at 384 kHz, handed over in parts.
    const size_t resampledCap
        = std::min<size_t>(size_t(std::ceil(double(BlockFrames) * ratio)) + 1024, MaxResampled);
    std::vector<float> resampled(resample ? resampledCap * size_t(midChannels) : 0);
    const auto convert = [&](const float *data, size_t frames) {
        size_t consumed = 0;
        do {
            size_t taken = 0;
            size_t made = 0;
            const soxr_error_t error = soxr_process(soxr.get(),
                data ? data + consumed * size_t(midChannels) : nullptr, frames - consumed,
                data ? &taken : nullptr, resampled.data(), resampledCap, &made);
            if (error)
                return false;
            appendFrames(out, resampled.data(), made, midChannels, outChannels, maxSamples);
            consumed += taken;
            if (!data && made == 0)
                return true; // the tail is out
            if (data && taken == 0 && made == 0)
                return false;
        } while (!data || consumed < frames);
        return true;
    };

    int64_t framesRead = 0;
    while (framesRead < limitIn) {
        const sf_count_t want = sf_count_t(std::min<int64_t>(BlockFrames, limitIn - framesRead));
        const sf_count_t got = sf_readf_float(sf.get(), in.data(), want);
        if (got <= 0)
            break;
        framesRead += got;
        mixer.mix(in.data(), got, mid.data());
        if (!resample)
            appendFrames(out, mid.data(), size_t(got), midChannels, outChannels, maxSamples);
        else if (!convert(mid.data(), size_t(got)))
            return refused(u"damaged: its sound could not be converted"_s);
    }
    if (resample && !convert(nullptr, 0))
        return refused(u"damaged: its sound could not be converted"_s);

    if (framesRead >= limitIn) {
        result.cutOff = info.frames > limitIn || sf_readf_float(sf.get(), in.data(), 1) > 0;
    } else if (sf_error(sf.get()) != SF_ERR_NO_ERROR) {
        return refused(u"damaged: %1"_s.arg(QString::fromUtf8(sf_strerror(sf.get()))));
    } else if (info.frames != SF_COUNT_MAX && framesRead < info.frames) {
        return refused(u"damaged: ends before its declared length"_s);
    }
    if (out.empty())
        return refused(u"holds no sound"_s);

    // A mix of many channels is brought down whole to full scale; a clip that only the
    // resampler's ringing takes past it is limited there.
    float peak = 0;
    for (const float v : out)
        peak = std::max(peak, std::abs(v));
    if (peak > 1.0f) {
        const float gain = 1.0f / peak;
        for (float &v : out)
            v = mixer.adds() ? v * gain : std::clamp(v, -1.0f, 1.0f);
    }
    return result;
}

} // namespace speech
