#pragma once

#include "components/status_pill.h"
#include "services/alert_service.h"

namespace korva {

class AppServices;

// "Sem som" in the top bar of every screen while no sound leaves the console (no device, a failed
// or stalled output), "Som mudo" while the output is muted and "Volume baixo" while it is turned
// down, with the reason in its tooltip; hidden while sound works.
class SoundStatusIndicator : public StatusPill {
    Q_OBJECT
public:
    explicit SoundStatusIndicator(AppServices& services, QWidget* parent = nullptr);

    // What the indicator says for a sound problem.
    static View describe(AlertService::SoundIssue issue);

private:
    void refresh();

    AppServices& m_services;
};

} // namespace korva
