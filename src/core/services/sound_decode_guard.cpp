/*
 * Keeps a small JSON note on disk of the sound files being decoded and of the files refused
 * because a run died while decoding them. The constructor reads the note, turns leftover
 * in-progress entries that still match the file on disk into refusals, and trims the refused list.
 * begin and end bracket each decoding, allow lifts a refusal, and forgetRunning (also run by the
 * destructor) drops the in-progress entries. Each of these rewrites the note through write, which
 * removes the file when both lists are empty.
 */
#include "services/sound_decode_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcGuard, "korva.alert")

nlohmann::json toJson(const SoundDecodeGuard::Entry& entry) {
    // These three keys are the on-disk format; entriesIn reads exactly the same names.
    return {{"caminho", entry.path.toStdString()}, {"tamanho", entry.size}, {"modificado", entry.modifiedMs}};
}

QList<SoundDecodeGuard::Entry> entriesIn(const nlohmann::json& list) {
    QList<SoundDecodeGuard::Entry> entries;
    if (!list.is_array())
        return entries;
    for (const nlohmann::json& item : list) {
        // A bad item is skipped alone instead of failing the whole list; the null default makes a
        // missing key fail its type test.
        if (!item.is_object() || !item.value("caminho", nlohmann::json()).is_string() ||
            !item.value("tamanho", nlohmann::json()).is_number_integer() ||
            !item.value("modificado", nlohmann::json()).is_number_integer())
            continue;
        entries.append({QString::fromStdString(item["caminho"].get<std::string>()),
                        item["tamanho"].get<qint64>(), item["modificado"].get<qint64>()});
    }
    return entries;
}
} // namespace

SoundDecodeGuard::SoundDecodeGuard(QString file)
    : m_file(std::move(file)) {
    QFile stored(m_file);
    if (!stored.open(QIODevice::ReadOnly))
        return;
    // With exceptions off a malformed text parses to a discarded value, which is not an object, so
    // a corrupt note is deleted and the guard starts empty.
    const nlohmann::json note = nlohmann::json::parse(stored.readAll().toStdString(), nullptr, false);
    stored.close();
    if (!note.is_object()) {
        QFile::remove(m_file);
        return;
    }
    const QList<Entry> refused = entriesIn(note.value("recusados", nlohmann::json()));
    const QList<Entry> died = entriesIn(note.value("decodificando", nlohmann::json()));
    // A file changed or gone since is not the one that crashed.
    for (const Entry& entry : refused) {
        // entryOf reads the size and time now; a file edited or removed since gives a different
        // Entry and is dropped.
        if (entryOf(entry.path) == entry)
            m_refused.append(entry);
    }
    for (const Entry& entry : died) {
        if (entryOf(entry.path) != entry)
            continue;
        qCWarning(lcGuard).noquote() << "the last run ended while decoding"
                                     << QFileInfo(entry.path).fileName()
                                     << "- it is not decoded again until it is chosen again";
        // Removing before appending moves a repeat to the end, so it counts as newest and survives
        // the trim below.
        m_refused.removeAll(entry);
        m_refused.append(entry);
    }
    // Oldest first: with 10 entries the first 2 go and 8 remain.
    if (m_refused.size() > maxRefused)
        m_refused.remove(0, m_refused.size() - maxRefused);
    // Rewritten so the dead run's in-progress entries leave the disk and dropped refusals vanish;
    // a note that already matched is not touched.
    if (!died.isEmpty() || m_refused.size() != refused.size())
        write();
}

SoundDecodeGuard::~SoundDecodeGuard() {
    forgetRunning();
}

QString SoundDecodeGuard::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/sons-decodificacao.json");
}

SoundDecodeGuard::Entry SoundDecodeGuard::entryOf(const QString& path) {
    const QFileInfo info(path);
    return {info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool SoundDecodeGuard::refused(const QString& path) const {
    // Compared as a whole Entry, so the same path with a new size or time is no longer refused; an
    // empty list skips the file lookup.
    return !m_refused.isEmpty() && m_refused.contains(entryOf(path));
}

void SoundDecodeGuard::allow(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Matched by absolute path alone, so a refusal is lifted even when the file has changed since;
    // nothing is written when nothing was removed.
    if (m_refused.removeIf([&](const Entry& entry) { return entry.path == absolute; }) > 0)
        write();
}

quint64 SoundDecodeGuard::begin(const QString& path) {
    // Ids start at 1 and only grow, so ending an id that is already gone does nothing.
    const quint64 id = m_nextId++;
    m_running.insert(id, entryOf(path));
    // Written before the id is returned, so the decoding starts only once the note is on disk.
    write();
    return id;
}

void SoundDecodeGuard::end(quint64 id) {
    if (m_running.remove(id) > 0)
        write();
}

void SoundDecodeGuard::forgetRunning() {
    if (m_running.isEmpty())
        return;
    m_running.clear();
    write();
}

void SoundDecodeGuard::write() const {
    // Nothing to remember: the file goes away instead of holding two empty lists.
    if (m_refused.isEmpty() && m_running.isEmpty()) {
        QFile::remove(m_file);
        return;
    }
    nlohmann::json running = nlohmann::json::array();
    for (const Entry& entry : m_running)
        running.push_back(toJson(entry));
    nlohmann::json refused = nlohmann::json::array();
    for (const Entry& entry : m_refused)
        refused.push_back(toJson(entry));
    const nlohmann::json note{{"decodificando", running}, {"recusados", refused}};
    // Written through before the decoding starts: a crash a moment later must find it on disk.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    // QSaveFile writes beside the target and replaces it on commit, so a crash while writing
    // leaves the previous note whole.
    QSaveFile out(m_file);
    const std::string text = note.dump();
    // A failed write is only logged; begin still returns its id.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit())
        qCWarning(lcGuard).noquote() << "cannot write" << m_file << ":" << out.errorString();
}

} // namespace korva
