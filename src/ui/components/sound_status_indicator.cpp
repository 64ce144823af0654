/*
 * Keeps a top-bar pill in step with the alert service's sound issue, refreshing on every
 * soundChanged from the services. The issue picks the pill's tone and text. The services' problem
 * text, when there is any, becomes the tooltip after a fixed prefix.
 */
#include "components/sound_status_indicator.h"

#include "app_state/app_services.h"

namespace korva {

StatusPill::View SoundStatusIndicator::describe(AlertService::SoundIssue issue) {
    switch (issue) {
    case AlertService::SoundIssue::None:
        // None falls through to a default View, whose Hidden tone hides the pill.
        break;
    case AlertService::SoundIssue::NoOutput:
        return {Tone::Danger, tr("Sem som")};
    case AlertService::SoundIssue::Muted:
        return {Tone::Danger, tr("Som mudo")};
    case AlertService::SoundIssue::LowVolume:
        return {Tone::Danger, tr("Volume baixo")};
    }
    return {};
}

SoundStatusIndicator::SoundStatusIndicator(AppServices& services, QWidget* parent)
    : StatusPill(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("soundStatus"));
    connect(&services, &AppServices::soundChanged, this, &SoundStatusIndicator::refresh);
    // Refreshes once at construction, so the pill is right before the first change arrives.
    refresh();
}

void SoundStatusIndicator::refresh() {
    const QString problem = m_services.soundProblem();
    display(describe(m_services.alerts().soundIssue()),
            problem.isEmpty() ? QString() : tr("O alarme sonoro não está funcionando: ") + problem);
}

} // namespace korva
