#pragma once

// The application every screen benchmark runs in: offscreen unless a platform is chosen, private
// user folders, and the console's assets and light theme.
#include "platform/clock.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "test_env.h"

#include <QApplication>

namespace korva::bench {

class UiBenchApp {
public:
    UiBenchApp(int& argc, char** argv)
        : m_platform(choosePlatform())
        , m_app(argc, argv) {
        test::isolateUserDirs();
        registerUiAssets();
        AppTheme::apply(false);
    }
    QApplication& app() { return m_app; }

private:
    static bool choosePlatform() {
        pinLocalTimeZone(); // as the console's main does
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    bool m_platform; // set before the application is built
    QApplication m_app;
};

} // namespace korva::bench
