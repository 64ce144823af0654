#pragma once

#include "platform/platform.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korva {

class Autostart;
class Clipboard;
class CredentialStore;
class FileDialogs;
class FileManager;
class UrlLauncher;

// What the host hands to the application module: the platform services and the host's part of
// showing the main window.
struct AppHost {
    Platform platform;
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Autostart> autostart;
    // This run is the console started again after a crash at that time (splash and alarm journal).
    std::optional<QDateTime> restartedAfterCrash;
    // That restart came after the console stopped answering (the supervisor's watchdog killed it).
    bool restartedUnresponsive = false;
    // Called once with the main window when its first frame is ready; the host places, decorates
    // and shows it.
    std::function<void(QWidget& window)> showWindow;
};

// The module's entry. Call in a QApplication before its event loop runs: the start-up sequence
// (theme, background monitor, AppServices, root window) runs on the event loop and ends by handing
// the main window to `host.showWindow`. The arguments are accepted and ignored. When start-up
// fails the event loop ends with status 1. `host` must outlive the event loop.
void run(AppHost& host, const QStringList& args);

// Ends the run as when the desktop session ends: the main window closes without asking, held locks
// go back first (bounded), then the event loop ends. Safe at any time (also during start-up).
void quitWithoutAsking();

} // namespace korva
