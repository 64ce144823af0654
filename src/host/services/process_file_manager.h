#pragma once

#include "platform/file_dialogs.h"

namespace korva {

// Shows a folder in the system file manager: `explorer <path>` on Windows, `xdg-open <path>`
// elsewhere, always as an argument list (never through a shell).
class ProcessFileManager : public FileManager {
public:
    QCoro::Task<> openFolder(QString path) override;
    // Through the desktop's file associations (no program named by us).
    QCoro::Task<> openFile(QString path) override;
};

} // namespace korva
