#pragma once

namespace korva::demo {

class DemoClock;
class DemoStore;
class SeedSorteio;
struct Tenant;

// Demo service orders in every status and priority, a few with attached files.
class OrdensSeed {
public:
    static void popular(DemoStore& store, const DemoClock& clock, Tenant& empresa, SeedSorteio& sorte);
};

} // namespace korva::demo
