// A stand-in for the console in test_single_instance: claims the instance as korva does and says
// what happened on stdout ("primary" / "secondary" / "refused: <why>", then "activated restored"
// for every later start, and "token T" when that start passed the desktop's activation token T).
// Its window starts minimised, as an operator may have left the console. Started with
// "foreign-server" it takes the running instance it finds for a process of another user, with
// "foreign-clients" every later start.
#include "services/single_instance.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
void say(const QByteArray& line) {
    std::puts(line.constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    korva::SingleInstance instance;
    const bool foreignServer = QApplication::arguments().contains(QStringLiteral("foreign-server"));
    const bool foreignClients = QApplication::arguments().contains(QStringLiteral("foreign-clients"));
    bool claiming = true;
    instance.setPeerCheck([&](qintptr descriptor) {
        return !(claiming ? foreignServer : foreignClients) &&
               korva::SingleInstance::peerIsSameUser(descriptor);
    });
    const korva::SingleInstance::Claim claim = instance.claimInstance();
    claiming = false;
    switch (claim) {
    case korva::SingleInstance::Claim::Activated:
        say("secondary");
        return 0;
    case korva::SingleInstance::Claim::Refused:
        say("refused: " + instance.errorString().toUtf8());
        return 1;
    case korva::SingleInstance::Claim::Unresponsive:
        say("unresponsive: " + instance.errorString().toUtf8());
        return korva::SingleInstance::unresponsiveExitStatus;
    case korva::SingleInstance::Claim::Instance:
        break;
    }
    QWidget window;
    window.showMinimized();
    QObject::connect(
        &instance, &korva::SingleInstance::activationRequested, &app, [&window](const QByteArray& token) {
            korva::SingleInstance::bringToFront(&window, token);
            say(window.isMinimized() || !window.isVisible() ? "activated minimised" : "activated restored");
            if (!token.isEmpty())
                say("token " + token);
        });
    say("primary");
    return QApplication::exec();
}
