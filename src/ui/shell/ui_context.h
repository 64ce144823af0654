#pragma once

#include <memory>

class QWidget;

namespace korva {

class AppServices;
class Clipboard;
class Clock;
class Router;
class SnackBar;
class UrlLauncher;

// What every screen reaches: the services, navigation, time, the window's snack bar and the
// window itself (parent of dialogs and bottom sheets). Owned by the main window.
struct UiContext {
    AppServices& services;
    Router& router;
    Clock& clock;
    SnackBar& snackBar;
    QWidget& window;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<Clipboard> clipboard;
};

} // namespace korva
