#include "shell_fixture.h"

#include "components/dialog_answers.h"
#include "run_task.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

namespace korva::test {

bool FakeUrlLauncher::open(const QUrl& url) {
    opened.append(url);
    return canOpen;
}

void initUiTestCase() {
    isolateUserDirs();
    registerUiAssets();
    AppTheme::apply(false);
}

ShellFixture::ShellFixture(demo::DemoOptions demoOptions, std::shared_ptr<AudioPlayerFactory> audio)
    : services({}, std::move(demoOptions), std::move(audio)) {
    // The session operations point the client at the built-in default: here, this demo back end.
    qputenv("KORVA_BASE_URL", services.demo.server.baseUrl().toUtf8());
    DialogAnswers::reset();
    window = std::make_unique<MainWindow>(app(), services.clock, urlLauncher, nullptr, autostart);
    window->resize(1024, 720);
    window->show();
}

ShellFixture::~ShellFixture() {
    // A screen's request still on its way answers a live screen, not a deleted one.
    services.settle();
    window.reset();
    qunsetenv("KORVA_BASE_URL");
}

void ShellFixture::login(int index) {
    const demo::DemoLogin who = server().demoLogins().at(index);
    runTask(app().login(who.login, who.senha, who.empresaSlug));
}

Page* ShellFixture::go(const QString& location) {
    router().go(location);
    return page();
}

} // namespace korva::test
