#include "components/sound_status_indicator.h"

#include "app_state/app_services.h"

namespace korva {

StatusPill::View SoundStatusIndicator::describe(const QString& problem) {
    if (problem.isEmpty())
        return {};
    return {Tone::Danger, tr("Sem som")};
}

SoundStatusIndicator::SoundStatusIndicator(AppServices& services, QWidget* parent)
    : StatusPill(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("soundStatus"));
    connect(&services, &AppServices::soundChanged, this, &SoundStatusIndicator::refresh);
    refresh();
}

void SoundStatusIndicator::refresh() {
    const QString problem = m_services.soundProblem();
    display(describe(problem),
            problem.isEmpty() ? QString() : tr("O alarme sonoro não está funcionando: ") + problem);
}

} // namespace korva
