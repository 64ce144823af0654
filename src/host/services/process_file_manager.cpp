/*
 * Opens a folder in Explorer on Windows, or elsewhere with xdg-open, as a detached process, and a
 * file through QDesktopServices. A failed launch makes the coroutine throw a KorvaError.
 */
#include "process_file_manager.h"

#include "errors.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace korva {

QCoro::Task<> ProcessFileManager::openFolder(QString path) {
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("explorer");
    // Explorer is given backslash separators, e.g. C:/data becomes C:\data.
    const QStringList arguments = {QDir::toNativeSeparators(path)};
#else
    const QString program = QStringLiteral("xdg-open");
    const QStringList arguments = {path};
#endif
    // startDetached() only tells whether the program started, not whether it then showed the
    // folder.
    if (!QProcess::startDetached(program, arguments))
        throw KorvaError(QStringLiteral("Não foi possível abrir o gerenciador de arquivos."));
    co_return;
}

QCoro::Task<> ProcessFileManager::openFile(QString path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw KorvaError(QStringLiteral("Não foi possível abrir o arquivo."));
    co_return;
}

} // namespace korva
