#pragma once

#include "platform/url_launcher.h"
#include "services_fixture.h"
#include "shell/main_window.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace korva {
class Page;
}

namespace korva::test {

// Records every address a screen hands to the system; answers `canOpen`.
class FakeUrlLauncher : public UrlLauncher {
public:
    bool open(const QUrl& url) override;
    QList<QUrl> opened;
    bool canOpen = true;
};

// The console's window around a ServicesFixture: every screen through the real router, the
// in-process demo back end, the fake platform and the fake clock (also the snack bar's).
struct ShellFixture {
    // `audio`, when given, replaces the fake audio (see ServicesFixture).
    explicit ShellFixture(demo::DemoOptions demoOptions = {},
                          std::shared_ptr<AudioPlayerFactory> audio = nullptr);
    ~ShellFixture();

    ServicesFixture services;
    std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
    std::unique_ptr<MainWindow> window;

    AppServices& app() { return *services.services; }
    Router& router() { return window->router(); }
    Page* page() { return window->currentPage(); }
    demo::DemoServer& server() { return services.demo.server; }

    // Logs in through AppServices with the demo login at `index` (0 super, 1 admin, 2 restricted
    // operator of central-sul; 3 admin, 4 operator of vigilancia-norte).
    void login(int index);
    // go() and the screen it shows.
    Page* go(const QString& location);

    template <class T> T* find(const QString& objectName) { return window->findChild<T*>(objectName); }
};

// The theme and assets once per test process, the user's folders isolated.
void initUiTestCase();

} // namespace korva::test
