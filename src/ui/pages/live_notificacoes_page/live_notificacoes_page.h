#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

namespace korva {

class ToggleSwitch;

// "Notificações e Alertas": the notification and vibration preferences and the state of push
// messages. Redraws whenever AppServices notifies.
class LiveNotificacoesPage : public Page {
    Q_OBJECT
public:
    LiveNotificacoesPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveNotificacoesPage() override;

    ToggleSwitch* notificacoes() const { return m_notificacoes; }
    ToggleSwitch* vibracao() const { return m_vibracao; }

private:
    void render();

    ToggleSwitch* m_notificacoes;
    ToggleSwitch* m_vibracao;
};

} // namespace korva
