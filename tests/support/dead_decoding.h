#pragma once

#include <QString>

namespace korva::test {

// Writes the sound decoding note as a run that died while decoding `sound` leaves it (the file as
// it is now, in SoundDecodeGuard's default place). False when it could not be written.
bool leaveDeadDecodingNote(const QString& sound);

} // namespace korva::test
