// A stand-in for the console in test_single_instance: claims the instance as korva does and says
// what happened on stdout ("primary" / "secondary", then "activated restored" for every later
// start, and "token T" when that start passed the desktop's activation token T). Its window starts minimised,
// as an operator may have left the console.
#include "services/single_instance.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    korva::SingleInstance instance;
    if (!instance.claim()) {
        say("secondary");
        return 0;
    }
    QWidget window;
    window.showMinimized();
    QObject::connect(
        &instance, &korva::SingleInstance::activationRequested, &app, [&window](const QByteArray& token) {
            korva::SingleInstance::bringToFront(&window, token);
            say(window.isMinimized() || !window.isVisible() ? "activated minimised" : "activated restored");
            if (!token.isEmpty())
                say(("token " + token).constData());
        });
    say("primary");
    return QApplication::exec();
}
