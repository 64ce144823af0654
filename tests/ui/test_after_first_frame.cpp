// Work that waits for the window's first frame (the sound output, the notification service, the
// window icon) runs once, after that frame, and is never lost: a window that starts hidden gets it
// all the same.
#include "shell/after_first_frame.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>

using namespace korva;

namespace {
// Counts its paints, as the work sees them when it runs.
class Window : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
} // namespace

class TestAfterFirstFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterTheFirstFrameOrForAHiddenWindow() {
        for (const bool shown : {true, false}) {
            Window window;
            window.resize(320, 200);
            int runs = 0;
            int paintsSeen = -1;
            const QPointer<AfterFirstFrame> waiting = new AfterFirstFrame(window, [&] {
                ++runs;
                paintsSeen = window.paints;
            });
            if (shown)
                window.show();
            QCOMPARE(runs, 0);
            QTRY_COMPARE(runs, 1);
            if (shown)
                QVERIFY(paintsSeen >= 1);
            else
                QCOMPARE(paintsSeen, 0);
            // Nothing is left to run again on later frames or at the hidden window's deadline.
            QTRY_VERIFY(waiting.isNull());
            QCOMPARE(runs, 1);
        }
    }

    void nothingRunsOnceTheWindowIsGone() {
        int runs = 0;
        QPointer<AfterFirstFrame> waiting;
        {
            Window window;
            waiting = new AfterFirstFrame(window, [&] { ++runs; });
            window.show();
        }
        QVERIFY(waiting.isNull());
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestAfterFirstFrame)
#include "test_after_first_frame.moc"
