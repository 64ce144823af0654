// The operator's own alarm sounds: the sounds folder, import, selection and preview.
#include "app_state/app_services.h"

#include "config/settings_store.h"
#include "errors.h"
#include "platform/file_dialogs.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/async.h"
#include "services/saved_files.h"
#include "services/sound_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <filesystem>

namespace korva {

const QStringList& AppServices::alertSoundExtensions() {
    static const QStringList extensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"),
                                        QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("flac")};
    return extensions;
}

QCoro::Task<QString> AppServices::ensureAlertSoundsDirectory() {
    if (m_alertSoundsDirectory) {
        // A copy: QCoro 0.8 moves from any non-const lvalue given to co_return.
        QString cached = *m_alertSoundsDirectory;
        co_return cached;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QDir(documents).filePath(QStringLiteral("KORVA/Sons"));
    if (!QDir().mkpath(folder))
        throw KorvaError(QStringLiteral("Não foi possível criar a pasta de sons: ") +
                         QDir::toNativeSeparators(folder));
    m_alertSoundsDirectory = folder;
    co_return folder;
}

QCoro::Task<QStringList> AppServices::listAlertSoundFilesInFolder() {
    QStringList files;
    try {
        const QDir folder(co_await ensureAlertSoundsDirectory());
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        QFileInfoList accepted;
        for (const QFileInfo& entry : entries) {
            if (alertSoundExtensions().contains(entry.suffix().toLower()))
                accepted.append(entry);
        }
        // Plain character-code order of the file names (upper case before lower case).
        std::sort(accepted.begin(), accepted.end(),
                  [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
        for (const QFileInfo& entry : std::as_const(accepted))
            files.append(entry.absoluteFilePath());
    } catch (const std::exception&) {
        files.clear();
    }
    co_return files;
}

namespace {
// Two paths name the same file: the same canonical path (links resolved), compared as the file
// system compares names.
bool sameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return !canonicalA.isEmpty() && canonicalA.compare(canonicalB, cs) == 0;
}

// The copy beside the target goes unless it took the target's place.
struct RemovedUnlessKept {
    QString path;
    ~RemovedUnlessKept() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};
} // namespace

QCoro::Task<std::optional<QString>> AppServices::pickAlertSoundFile(ReplaceQuestion replace) {
    if (!m_fileDialogs)
        throw KorvaError(QStringLiteral("Seleção de arquivos indisponível."));
    const std::optional<QString> chosen =
        co_await m_fileDialogs->openFile(QStringLiteral("Escolher som de alerta"), alertSoundExtensions());
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QFuture<QString> checking = QtConcurrent::run(soundImportProblem, *chosen, maxAlertSoundFileBytes);
    const QString refused = co_await checking;
    if (!refused.isEmpty())
        throw KorvaError(tr("Som não importado: ") + refused);
    const QDir folder(co_await ensureAlertSoundsDirectory());
    const QString name = QFileInfo(*chosen).fileName();
    const QString copy = folder.filePath(name);
    // Importing the file that is already in the folder keeps it as it is: copying it over itself
    // would destroy it.
    if (sameFile(*chosen, copy)) {
        co_await setAlertSoundFilePath(copy);
        co_return copy;
    }
    if (QFileInfo::exists(copy) && replace) {
        const bool replacing = co_await replace(name);
        if (!replacing)
            co_return std::nullopt;
    }
    // Copied beside the target first and checked there; only a sound that decodes takes the place
    // of the one in the folder, in one rename.
    QFuture<CopiedSound> copying = QtConcurrent::run(copySoundFile, *chosen, folder.absolutePath(),
                                                     QFileInfo(name).suffix(), maxAlertSoundFileBytes);
    const CopiedSound copied = co_await copying;
    RemovedUnlessKept temporary{copied.temporary};
    if (!copied.problem.isEmpty())
        throw KorvaError(tr("Som não importado: ") + copied.problem);
    if (copied.failed || copied.temporary.isEmpty())
        throw KorvaError(QStringLiteral("Não foi possível copiar o arquivo para ") + copy);
    // A file that cannot be decoded is refused here, with its reason, not at the next alarm.
    const QString problem = co_await m_alerts->prepareSound(temporary.path);
    if (!problem.isEmpty()) {
        // Its decoded remains go with it.
        m_alerts->keepDecodedOnly(alertSoundFilePath() ? QStringList{*alertSoundFilePath()} : QStringList());
        throw KorvaError(tr("Som não importado: ") + problem);
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.path.toStdU16String()),
                            std::filesystem::path(copy.toStdU16String()), error);
    if (error)
        throw KorvaError(QStringLiteral("Não foi possível substituir ") + copy);
    temporary.path.clear();
    // Decoded under its own name before the import ends: the next alarm starts from memory.
    co_await m_alerts->prepareSound(copy);
    co_await setAlertSoundFilePath(copy);
    co_return copy;
}

QCoro::Task<> AppServices::setAlertSoundFilePath(std::optional<QString> path) {
    const bool chosen = path && !path->isEmpty();
    if (chosen) {
        m_prefs->setText(SettingsKeys::alertSoundFile, *path);
        // The operator's own choice: a file refused after a crash is tried once more.
        m_alerts->allowDecoding(*path);
    } else {
        m_prefs->remove(SettingsKeys::alertSoundFile);
    }
    // Only the chosen sound stays decoded in memory (some 11 MB a minute of sound).
    m_alerts->keepDecodedOnly(chosen ? QStringList{*path} : QStringList());
    Q_EMIT changed();
    // Decoded now, so the next alarm starts from memory; a file that fails falls back to the siren then.
    if (path && !path->isEmpty())
        detach(withoutResult(m_alerts->prepareSound(*path)), "decoding the chosen alert sound");
    co_return;
}

QCoro::Task<> AppServices::clearAlertSoundFile() {
    co_await setAlertSoundFilePath(std::nullopt);
}

QCoro::Task<> AppServices::previewAlertSound() {
    co_await m_alerts->previewSound(alertSoundFilePath());
}

QCoro::Task<QString> AppServices::testAlertSound() {
    QString result = co_await m_alerts->testSound(alertSoundFilePath());
    co_return result;
}

QCoro::Task<> AppServices::openAlarmJournalFolder() {
    FileManager& files = fileManager();
    const QString folder = m_alerts->journal().folder();
    QDir().mkpath(folder);
    co_await files.openFolder(folder);
}

FileManager& AppServices::fileManager() const {
    if (!m_fileManager)
        throw KorvaError(QStringLiteral("Gerenciador de arquivos indisponível."));
    return *m_fileManager;
}

QCoro::Task<> AppServices::openAlertSoundsFolder() {
    FileManager& files = fileManager();
    const QString folder = co_await ensureAlertSoundsDirectory();
    co_await files.openFolder(folder);
}

QCoro::Task<> AppServices::showSavedFileFolder(QString filePath) {
    co_await fileManager().openFolder(QFileInfo(filePath).absolutePath());
}

QCoro::Task<> AppServices::openSavedFile(QString filePath) {
    if (!openableAfterSave(filePath))
        throw KorvaError(tr("Este tipo de arquivo não é aberto pelo console. Use \"Abrir pasta\"."));
    co_await fileManager().openFile(filePath);
}

std::optional<QString> AppServices::alertSoundFilePath() const {
    return m_prefs->text(SettingsKeys::alertSoundFile);
}

QString AppServices::alertSoundFileProblem() const {
    const std::optional<QString> path = alertSoundFilePath();
    return path && !path->isEmpty() ? m_alerts->decodeRefusal(*path) : QString();
}

QString AppServices::alertSoundFileLabel() const {
    const std::optional<QString> path = alertSoundFilePath();
    if (!path || path->isEmpty())
        return QStringLiteral("Sirene (padrão do app)");
    return QFileInfo(*path).fileName();
}

} // namespace korva
