/*
 * Finds a module library beside the executable or in the installed modules folder, loads it with
 * every symbol bound, and returns its entry function, logging and reporting the reason when either
 * step fails.
 */
#include "platform/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcModules, "korva.modules")
} // namespace

QFunctionPointer resolveModuleEntry(const QString& fileName, const char* symbol, QString* error) {
    const QDir bin(QCoreApplication::applicationDirPath());
    QString path;
    // The first existing candidate wins, so a copy beside the executable shadows the installed
    // one.
    for (const QString& candidate :
         {bin.filePath(fileName), bin.filePath(QStringLiteral("../lib/korva/modules/") + fileName)}) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QString reason;
    QFunctionPointer entry = nullptr;
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("korva::Modules", "%1 não encontrado em %2")
                     .arg(fileName, QDir::toNativeSeparators(bin.absolutePath()));
    } else {
        // Bound now: a module that does not fit this executable fails here, not at its first use.
        auto* library = new QLibrary(path);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        entry = library->resolve(symbol);
        if (!entry)
            reason = library->errorString();
    }
    if (!entry)
        qCCritical(lcModules).noquote() << "module" << fileName << "not loaded:" << reason;
    // The error pointer may be null; on success it receives an empty reason.
    if (error)
        *error = reason;
    return entry;
}

} // namespace korva
