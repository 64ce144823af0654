#pragma once

#include "demo_server.h"

#include <QList>

namespace korva::demo {

class DemoStore;

// The demo data every run starts with.
class DemoSeed {
public:
    // Fills an empty store; returns the logins it created, with their readable demo passwords.
    static QList<DemoLogin> populate(DemoStore& store);
};

} // namespace korva::demo
