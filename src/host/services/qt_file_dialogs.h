#pragma once

#include "platform/file_dialogs.h"

namespace korva {

// Qt's own file dialogs (not the native ones: they would run a modal loop of their own), opened
// window-modal over the active window without blocking the event loop.
class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QStringList extensions) override;
};

} // namespace korva
