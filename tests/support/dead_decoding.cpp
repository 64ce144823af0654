/*
 * Builds the note a run that died while decoding `sound` would leave, from the guard's entry for
 * that file as it is now, and writes it to the guard's default place so a test starts in that
 * state.
 */
#include "dead_decoding.h"

#include "services/sound_decode_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace korva::test {

bool leaveDeadDecodingNote(const QString& sound) {
    const SoundDecodeGuard::Entry entry = SoundDecodeGuard::entryOf(sound);
    const nlohmann::json decoding{
        {"caminho", entry.path.toStdString()}, {"tamanho", entry.size}, {"modificado", entry.modifiedMs}};
    const nlohmann::json leftOver{{"decodificando", nlohmann::json::array({decoding})}};
    // The note's folder may not exist yet under private user folders, so it is created first.
    QDir().mkpath(QFileInfo(SoundDecodeGuard::defaultFile()).absolutePath());
    QFile note(SoundDecodeGuard::defaultFile());
    const QByteArray text = QByteArray::fromStdString(leftOver.dump());
    return note.open(QIODevice::WriteOnly) && note.write(text) == text.size();
}

} // namespace korva::test
