#pragma once

#include "demo_server.h"

#include <QList>

namespace korva::demo {

class DemoClock;
class DemoStore;

// The demo data every run starts with.
class DemoSeed {
public:
    // Fills an empty store; returns the logins it created, with their readable demo passwords.
    // `escala` multiplies the clients (and with them connections and events) of every company;
    // `turno` operators more (not administrators) join the first company.
    static QList<DemoLogin> populate(DemoStore& store, const DemoClock& clock, quint64 seed, int escala,
                                     int turno = 0);
};

} // namespace korva::demo
