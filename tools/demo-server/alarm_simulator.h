#pragma once

#include "seed_sorteio.h"

#include <QObject>
#include <QTimer>

namespace korva::demo {

class DemoStore;
class Monitoramento;

// Plays the panels of every company: each tick one report per company (arming, tests, power,
// alarms) and now and then a connection that drops or comes back. Alarms open occurrences through
// Monitoramento, so the consoles get the same pushes as from real panels.
class AlarmSimulator : public QObject {
    Q_OBJECT
public:
    AlarmSimulator(DemoStore& store, Monitoramento& monitoramento, quint64 seed, QObject* parent = nullptr);

    void start(int intervalMs);
    void stop() { m_timer.stop(); }
    // One round now (also what the timer runs).
    void tick();

private:
    DemoStore& m_store;
    Monitoramento& m_monitoramento;
    SeedSorteio m_sorte;
    QTimer m_timer;
};

} // namespace korva::demo
