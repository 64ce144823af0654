#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

namespace korva {

class ToggleSwitch;

// "Notificações e Alertas": the notification and vibration preferences, whether the console starts
// with the computer, and the state of push messages. Redraws whenever AppServices notifies; the
// autostart switch shows the system's state, read again whenever the screen is shown.
class LiveNotificacoesPage : public Page {
    Q_OBJECT
public:
    LiveNotificacoesPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveNotificacoesPage() override;

    ToggleSwitch* notificacoes() const { return m_notificacoes; }
    ToggleSwitch* vibracao() const { return m_vibracao; }
    // None when the host has no autostart service.
    ToggleSwitch* inicioAutomatico() const { return m_inicioAutomatico; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void lerInicioAutomatico();
    void alterarInicioAutomatico(bool on);

    ToggleSwitch* m_notificacoes;
    ToggleSwitch* m_vibracao;
    ToggleSwitch* m_inicioAutomatico = nullptr;
};

} // namespace korva
