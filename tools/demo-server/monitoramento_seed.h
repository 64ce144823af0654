#pragma once

#include <QtGlobal>

namespace korva::demo {

class DemoClock;
class DemoStore;
class SeedSorteio;
struct Tenant;

// Demo monitoring state: panel connections in every status with blocked addresses, a week of panel
// reports, the occurrences they opened (concluded, open, locked, on hold) and their audit lines.
class MonitoramentoSeed {
public:
    static void popular(DemoStore& store, const DemoClock& clock, Tenant& empresa, SeedSorteio& sorte,
                        int escala);

private:
    static void conexoes(DemoStore& store, qint64 agora, Tenant& empresa, SeedSorteio& sorte, int escala);
    static void eventos(DemoStore& store, const DemoClock& clock, Tenant& empresa, SeedSorteio& sorte);
};

} // namespace korva::demo
