#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <optional>

namespace korva {

// A sound decoded to PCM in memory, ready to be handed to an output without any further decoding.
struct PcmSound {
    QAudioFormat format;
    QByteArray data;

    qint64 durationUs() const { return format.isValid() ? format.durationForBytes(qint32(data.size())) : 0; }
};

// Reads a RIFF/WAVE file of 8-, 16- or 32-bit integer or 32-bit float PCM (the built-in sounds);
// nullopt, with the reason, for anything else.
std::optional<PcmSound> pcmFromWav(const QByteArray& bytes, QString* reason = nullptr);

// The one format every sound is played in: what every desktop output takes without conversion of
// its own (WASAPI's shared mode refuses some rates and layouts a sound server would accept).
QAudioFormat outputFormat();
// The sound in outputFormat() (linear interpolation between samples; mono to both channels, more
// channels than two down to the first two).
PcmSound toOutputFormat(const PcmSound& sound);

} // namespace korva
