/*
 * Decodes WAVE bytes into a PcmSound and converts any PcmSound to the single output format.
 * pcmFromWav walks the RIFF chunks in order, takes the sample layout from the format chunk and
 * returns the first data chunk, trimmed to whole frames. toOutputFormat resamples to 48 kHz stereo
 * 16-bit by linear interpolation.
 */
#include "pcm_sound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace korva {

namespace {
quint16 u16(const char* at) {
    return qFromLittleEndian<quint16>(at);
}
quint32 u32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

// The reason is filled only when the caller asked for one.
std::optional<PcmSound> refuse(QString* reason, const char* why) {
    if (reason)
        *reason = QString::fromLatin1(why);
    return std::nullopt;
}
} // namespace

std::optional<PcmSound> pcmFromWav(const QByteArray& bytes, QString* reason) {
    // A RIFF/WAVE header is "RIFF", a 4-byte size and "WAVE", so the first chunk starts at byte
    // 12.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return refuse(reason, "not a RIFF/WAVE file");
    QAudioFormat format;
    qsizetype at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // The size is checked against the bytes after the 8-byte chunk header, so a chunk claiming
        // more than the file holds is refused before it is read.
        if (size > quint32(bytes.size() - body))
            return refuse(reason, "a chunk runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16)
                return refuse(reason, "format chunk too short");
            // Little-endian fields of the format chunk: tag at 0, channels at 2, rate at 4, bits
            // per sample at 14.
            const char* f = bytes.constData() + body;
            const quint16 tag = u16(f);
            const quint16 channels = u16(f + 2);
            const quint32 rate = u32(f + 4);
            const quint16 bits = u16(f + 14);
            constexpr quint16 kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
            // The extensible form names its real sample type in the first bytes of its GUID.
            const quint16 type = tag == kExtensible && size >= 26 ? u16(f + 24) : tag;
            if (channels == 0 || channels > 8 || rate < 4000 || rate > 192000)
                return refuse(reason, "unsupported channel count or sample rate");
            if (type == kPcm && bits == 8)
                format.setSampleFormat(QAudioFormat::UInt8);
            else if (type == kPcm && bits == 16)
                format.setSampleFormat(QAudioFormat::Int16);
            else if (type == kPcm && bits == 32)
                format.setSampleFormat(QAudioFormat::Int32);
            else if (type == kFloat && bits == 32)
                format.setSampleFormat(QAudioFormat::Float);
            else
                return refuse(reason, "unsupported sample type");
            format.setChannelCount(channels);
            format.setSampleRate(int(rate));
            haveFormat = true;
        } else if (id == "data") {
            // The format chunk must come first, because the frame size used to trim the data comes
            // from it.
            if (!haveFormat)
                return refuse(reason, "data before the format");
            const qsizetype frame = format.bytesPerFrame();
            // A partial last frame is cut: 1003 bytes of 16-bit stereo, at 4 bytes a frame, keep
            // 1000.
            const qsizetype usable = qsizetype(size) - qsizetype(size) % frame;
            if (usable <= 0)
                return refuse(reason, "no samples");
            return PcmSound{format, bytes.mid(body, usable)};
        }
        // A 5-byte chunk at 12 puts the next chunk at 12 + 8 + 5 + 1 = 26.
        at = body + size + (size & 1); // chunks are padded to an even size
    }
    return refuse(reason, "no data chunk");
}

QAudioFormat outputFormat() {
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

PcmSound toOutputFormat(const PcmSound& sound) {
    const QAudioFormat out = outputFormat();
    if (sound.format == out)
        return sound;
    const QAudioFormat& in = sound.format;
    const int channels = in.channelCount();
    const qsizetype frames = sound.data.size() / in.bytesPerFrame();
    // One sample of the source as -1..1.
    const auto sample = [&](qsizetype frame, int channel) -> float {
        const char* at = sound.data.constData() + frame * in.bytesPerFrame() + channel * in.bytesPerSample();
        return in.normalizedSampleValue(at);
    };
    // Truncated toward zero: 22050 frames at 22050 Hz give 22050 × 48000 / 22050 = 48000 output
    // frames.
    const qint64 outFrames = frames * out.sampleRate() / in.sampleRate();
    PcmSound converted{out, QByteArray(outFrames * out.bytesPerFrame(), Qt::Uninitialized)};
    auto* target = reinterpret_cast<qint16*>(converted.data.data());
    for (qint64 i = 0; i < outFrames; ++i) {
        // Output frame i maps back to a fractional source frame: from 44100 Hz, i = 10 gives
        // 9.1875, mixing frames 9 and 10 with weight 0.1875.
        const double position = double(i) * in.sampleRate() / out.sampleRate();
        // Clamping to the last frame keeps both neighbours inside the data at the end.
        const qsizetype before = std::min<qsizetype>(qsizetype(position), frames - 1);
        const qsizetype after = std::min<qsizetype>(before + 1, frames - 1);
        const float weight = float(position - double(before));
        for (int c = 0; c < 2; ++c) {
            // A mono source feeds both channels, and channels past the second are never read.
            const int from = std::min(c, channels - 1);
            const float value = sample(before, from) * (1 - weight) + sample(after, from) * weight;
            // The value is clamped before scaling, so a float sample beyond ±1 cannot wrap qint16.
            target[i * 2 + c] = qint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        }
    }
    return converted;
}

} // namespace korva
