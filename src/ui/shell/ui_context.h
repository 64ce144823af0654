#pragma once

#include <QDateTime>

#include <memory>
#include <optional>

class QWidget;

namespace korva {

class AppServices;
class Autostart;
class Clipboard;
class Clock;
class Router;
class SnackBar;
class UrlLauncher;

// What every screen reaches: the services, navigation, time, the window's snack bar, the window
// itself (parent of dialogs and bottom sheets) and the host's services. Owned by the main window.
struct UiContext {
    AppServices& services;
    Router& router;
    Clock& clock;
    SnackBar& snackBar;
    QWidget& window;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<Clipboard> clipboard;
    // None in some tests: the screens then offer no autostart switch.
    std::shared_ptr<Autostart> autostart;
    // Set when this run is the console started again after a crash at that time (the splash says so).
    std::optional<QDateTime> restartedAfterCrash;
    // ...because it had stopped answering.
    bool restartedUnresponsive = false;
};

} // namespace korva
