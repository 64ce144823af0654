#pragma once

#include "shell/ui_context.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace korva {

class Page;
class Router;
class SnackBar;

// The root of the console's window: shows the router's current screen and the snack bars above it.
// Tests build it around their own AppServices and fake clock.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(AppServices& services, Clock& clock, std::shared_ptr<UrlLauncher> urlLauncher = {},
               std::shared_ptr<Clipboard> clipboard = {}, std::shared_ptr<Autostart> autostart = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    Router& router() const { return *m_router; }
    SnackBar& snackBar() const { return *m_snackBar; }
    UiContext& context() const { return *m_context; }
    Page* currentPage() const;

    // "Fechar o console? ..." with the number of occurrences that wait (0: not mentioned).
    static QString closeQuestion(int waiting);
    // Closes as when the desktop session ends: no question; held locks still go back first.
    void closeWithoutAsking();

protected:
    // While an operator is signed in, closing (the close button, Ctrl+Q) asks first: the alarms stop
    // on this computer. Locks this console holds go back before the window closes (at most 2 s).
    void closeEvent(QCloseEvent* event) override;
    // The desktop's colour mode changed: the look follows it (unless the theme mode fixes one).
    void changeEvent(QEvent* event) override;

private:
    void showPage(Page* page);
    // "Minimizar" minimises, "Fechar" closes.
    QCoro::Task<> askToClose();

    Router* m_router;
    SnackBar* m_snackBar;
    QWidget* m_host;
    QVBoxLayout* m_hostLayout;
    std::unique_ptr<UiContext> m_context;
    // The held locks are being given back (the window closes when that ends): a second close
    // (the session's SIGTERM reaching both korva processes) must not cut that short.
    bool m_releasingLocks = false;
    bool m_locksReleased = false;
    // Closing needs no question any more (answered "Fechar", the session ends, the application quits).
    bool m_closeApproved = false;
    bool m_askingToClose = false;
};

} // namespace korva
