/*
 * Stands in for file dialogs and a file manager, recording what they are asked. Each dialog call
 * logs its extensions, and a save also logs its suggested name, then returns the prepared answer
 * once. The file manager only logs the paths it was asked to open.
 */
#pragma once

#include "platform/file_dialogs.h"

#include <QList>

namespace korva::test {

// File dialogs that answer with the next prepared answer (none: the operator cancelled).
class FakeFileDialogs : public FileDialogs {
public:
    std::optional<QString> nextAnswer;
    QList<QStringList> askedExtensions;
    QStringList suggestedNames;

    QCoro::Task<std::optional<QString>> openFile(QString, QStringList extensions) override {
        askedExtensions.append(extensions);
        // std::exchange empties nextAnswer, so a second dialog without a fresh answer looks like a
        // cancel.
        co_return std::exchange(nextAnswer, std::nullopt);
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString suggestedName,
                                                 QStringList extensions) override {
        askedExtensions.append(extensions);
        suggestedNames.append(suggestedName);
        co_return std::exchange(nextAnswer, std::nullopt);
    }
};

class FakeFileManager : public FileManager {
public:
    QStringList opened;
    QStringList openedFiles;
    QCoro::Task<> openFolder(QString path) override {
        opened.append(path);
        co_return;
    }
    QCoro::Task<> openFile(QString path) override {
        openedFiles.append(path);
        co_return;
    }
};

} // namespace korva::test
