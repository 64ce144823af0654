// The floor of the start-up benchmark: a bare Qt Widgets window (one QLabel) that says when it has
// painted for the first time and ends there, measured the same way as the console.
#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

namespace {
class FirstFrameProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstFrameProbe probe;
    app.installEventFilter(&probe);
    QLabel label(QStringLiteral("KORVA"));
    label.resize(1280, 800);
    label.show();
    return QApplication::exec();
}
