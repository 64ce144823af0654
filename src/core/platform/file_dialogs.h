#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace korva {

// The system's file picker and save dialog. None when the operator cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One existing file, filtered to `extensions` (without dots).
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) = 0;
    // A path to write to, starting at `suggestedName`, limited to `extensions`.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                         QStringList extensions) = 0;
};

// Shows a folder in the system file manager, or opens a file the operator saved in the application
// the system associates with it; raises when that cannot be started.
class FileManager {
public:
    virtual ~FileManager() = default;
    virtual QCoro::Task<> openFolder(QString path) = 0;
    virtual QCoro::Task<> openFile(QString path) = 0;
};

} // namespace korva
