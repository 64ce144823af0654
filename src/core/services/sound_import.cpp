/*
 * Checks a sound file the operator chose and copies it into a folder under a temporary name,
 * bounded by a byte limit. soundImportProblem looks only at what the file system reports;
 * copySoundFile runs it first, opens the source (on Unix checking the open descriptor again), then
 * copies in 1 MiB chunks. Messages for the operator go in problem, read or write failures set
 * failed, and temporary is filled only after a complete copy.
 */
#include "services/sound_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korva {

namespace {
QString tooLarge(qint64 limit) {
    // Whole megabytes, rounded down: a limit of 5.5 MiB reads as 5.
    return QCoreApplication::translate("AppServices", "o arquivo tem mais de %1 MB.")
        .arg(limit / (1024 * 1024));
}

QString notRegular() {
    return QCoreApplication::translate("AppServices", "o item escolhido não é um arquivo comum.");
}
} // namespace

QString soundImportProblem(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("AppServices", "o arquivo não existe.");
    if (!info.isFile())
        return notRegular();
    // A size equal to the limit passes; only a larger one is refused.
    if (info.size() > limit)
        return tooLarge(limit);
    return QString();
}

CopiedSound copySoundFile(QString source, QString folder, QString suffix, qint64 limit) {
    CopiedSound result;
    result.problem = soundImportProblem(source, limit);
    if (!result.problem.isEmpty())
        return result;
    QFile in;
#ifdef Q_OS_UNIX
    // Non-blocking, and checked again once open: something else put in the file's place since the
    // check (a FIFO) must not hang the copy.
    const int fd =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Failing to open is a failure, not a message for the operator.
    if (fd < 0) {
        result.failed = true;
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        result.failed = true;
        return result;
    }
    // Type and size are checked again on the open descriptor, because the file may have been
    // replaced or grown since the path check.
    if (!S_ISREG(status.st_mode) || status.st_size > limit) {
        ::close(fd);
        result.problem = S_ISREG(status.st_mode) ? tooLarge(limit) : notRegular();
        return result;
    }
    // Once opened, AutoCloseHandle hands the descriptor to QFile, which closes it; on failure it
    // is closed here.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.failed = true;
        return result;
    }
#else
    in.setFileName(source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.failed = true;
        return result;
    }
#endif
    // The leading dot hides the copy on Unix, and XXXXXX is replaced by a unique part.
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".importando-XXXXXX.") + suffix));
    if (!out.open()) {
        result.failed = true;
        return result;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0) {
            result.failed = true;
            return result;
        }
        if (got == 0)
            break;
        // A file that grows while it is copied stops at the limit too.
        total += got;
        // With a 5 MiB limit and a source that has grown to 6 MiB, the sixth chunk takes total
        // past the limit and the copy stops.
        if (total > limit) {
            result.problem = tooLarge(limit);
            return result;
        }
        if (out.write(chunk.constData(), got) != got) {
            result.failed = true;
            return result;
        }
    }
    if (!out.flush()) {
        result.failed = true;
        return result;
    }
    // Auto-removal is turned off only here, so every earlier return deletes the partial copy; from
    // now on the file is the caller's.
    out.setAutoRemove(false);
    result.temporary = out.fileName();
    return result;
}

} // namespace korva
