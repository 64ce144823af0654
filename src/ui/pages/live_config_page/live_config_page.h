#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QMap>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korva {

class AlertSoundSettingsCard;
class BusyButton;
class NoticeCard;
class TextField;
class ToggleSwitch;

// "Configurações e Segurança": the operator's alarm sound; for administrators also the server's
// receiver ports and time-outs and its e-mail/SMS settings; the connection's security.
class LiveConfigPage : public Page {
    Q_OBJECT
public:
    LiveConfigPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveConfigPage() override;

    // F5 and the refresh button: the server configuration again (administrators).
    void refresh() override;
    void themeChanged() override;

    QCoro::Task<> _loadServer();
    QCoro::Task<> _loadComunicacao();
    QCoro::Task<> _salvarServidor();
    QCoro::Task<> _salvarComunicacao();

    bool isAdmin() const;
    bool isLoadingServer() const { return m_loadingServer; }
    bool isLoadingComunicacao() const { return m_loadingComunicacao; }
    // The last load answered: only then do the fields hold the server's values and can be saved.
    bool servidorCarregado() const { return m_servidorCarregado; }
    bool comunicacaoCarregada() const { return m_comunicacaoCarregada; }
    QString statusMessage() const { return m_status; }
    // The text fields by their key in the requests ("intelbras_port", "smtp_host", ...).
    TextField* campo(const QString& key) const { return m_campos.value(key); }
    ToggleSwitch* chave(const QString& key) const { return m_chaves.value(key); }
    AlertSoundSettingsCard* soundCard() const { return m_soundCard; }

private:
    void _applyServer(const nlohmann::json& config);
    void _applyComunicacao(const nlohmann::json& config);
    // The field's whole number when it is a port (1024–65535); otherwise the status message says so.
    std::optional<int> _checkPort(const QString& key, const QString& label);
    std::optional<int> _checkSeconds(const QString& key, const QString& label, int maximum = 86400);
    void setStatus(const QString& text);
    // A refusal by the server is the status message; any other failure the snack bar's error text.
    void showFailure(const std::exception_ptr& failure);
    void render();
    TextField* addCampo(QVBoxLayout* layout, const QString& key, const QString& label,
                        const QString& hint = {}, const QString& helper = {});
    ToggleSwitch* addChave(QVBoxLayout* layout, const QString& key, const QString& label);

    bool m_loadingServer = false;
    bool m_loadingComunicacao = false;
    bool m_salvandoServidor = false;
    bool m_salvandoComunicacao = false;
    bool m_servidorCarregado = false;
    bool m_comunicacaoCarregada = false;
    QString m_status;
    QString m_bindHost;
    QString m_apiBindHost;
    QString m_listenPorts;

    QMap<QString, TextField*> m_campos;
    QMap<QString, ToggleSwitch*> m_chaves;
    QToolButton* m_atualizar;
    AlertSoundSettingsCard* m_soundCard;
    QWidget* m_servidor;
    QWidget* m_naoAdmin;
    QWidget* m_comunicacao;
    QProgressBar* m_servidorCarregando;
    QWidget* m_servidorCampos;
    NoticeCard* m_servidorFalha;
    NoticeCard* m_comunicacaoFalha;
    QProgressBar* m_comunicacaoCarregando;
    QWidget* m_comunicacaoCampos;
    QLabel* m_portasEscuta;
    QLabel* m_bind;
    QLabel* m_bindApi;
    BusyButton* m_salvarServidor;
    BusyButton* m_salvarComunicacao;
    QLabel* m_statusTexto;
};

} // namespace korva
