#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTabWidget;
class QToolButton;

namespace korva {

class NoticeCard;
class OcorrenciaClienteTab;
class OcorrenciaConclusaoTab;
class OcorrenciaEventosTab;
class OcorrenciaHistoricoTab;

// Where an operator works one occurrence: opening it takes its lock (or shows it read-only when
// another operator holds it); from here it is put on hold, reopened or concluded. Leaving the
// screen gives the lock back.
class OcorrenciaDetalhePage : public Page {
    Q_OBJECT
public:
    OcorrenciaDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~OcorrenciaDetalhePage() override;

    // F5.
    void refresh() override;
    // Redrawn, not rebuilt: a rebuild would give the lock back and drop the typed notes.
    void themeChanged() override { render(); }

    bool isLoading() const { return m_loading; }
    const std::optional<OcorrenciaModel>& ocorrencia() const { return m_ocorrencia; }
    bool lockHeld() const { return m_lockHeld; }
    bool lockedByOther() const { return m_lockedByOther; }
    // The lock request failed for another reason than a lock held elsewhere: read-only, with the
    // error and a retry.
    const std::optional<QString>& lockError() const { return m_lockError; }
    bool somenteLeitura() const { return m_lockedByOther || m_lockError.has_value(); }
    // The parts of the load that failed (each is loaded on its own), by their names on screen.
    QStringList partesComFalha() const;
    bool isBusy() const { return m_busy; }
    // The hold time that would be sent; none when the custom minutes do not parse.
    std::optional<int> _minutosEsperaEfetivos() const;

private:
    // The parts loaded after the occurrence and its lock, independently of each other.
    enum class Parte { Eventos, Historico, Comunicacoes, ClienteInfo, Contatos, Conexao };

    QCoro::Task<> _load();
    QCoro::Task<> _carregar(int id, quint64 geracao);
    // Loads the parts one after the other; a failing one is marked and the next still loads.
    QCoro::Task<> _carregarPartes(int id, QList<Parte> partes, quint64 geracao);
    QCoro::Task<> _carregarParte(Parte parte, int id);
    QCoro::Task<> _tentarPartesNovamente();
    QCoro::Task<> _salvarObservacao();
    QCoro::Task<> _colocarEmEspera(OcorrenciaModel ocorrencia);
    QCoro::Task<> _reabrir(OcorrenciaModel ocorrencia);
    QCoro::Task<> _concluir(OcorrenciaModel ocorrencia);
    // Hold, reopen and conclude: busy while `pedido` runs; then `sucesso` (when not empty) and the
    // way out, or the error.
    QCoro::Task<> _executarAcao(QCoro::Task<> pedido, QString sucesso);
    QCoro::Task<> _liberar();
    QCoro::Task<> _assumir();
    QCoro::Task<> _enviarComunicacao(OcorrenciaModel ocorrencia, nlohmann::json contato, QString canal);
    void _mostrarErro(std::exception_ptr error);
    void _voltarAposAcao();
    // The load that started last is the one that may still change the screen.
    bool loadCurrent(quint64 geracao) const { return geracao == m_loadGeneration; }
    void render();

    std::optional<int> m_id;
    // Opened with "Atender" on the dashboard's prompt.
    bool m_doAviso = false;
    bool m_loading = true;
    std::optional<OcorrenciaModel> m_ocorrencia;
    bool m_lockHeld = false;
    bool m_lockedByOther = false;
    bool m_busy = false;
    int m_minutosServidor = 5;
    int m_minutosEscolhidos = 5;
    bool m_modoPersonalizado = false;
    QString m_motivo = QStringLiteral("outro");
    QList<nlohmann::json> m_eventos;
    QList<nlohmann::json> m_logs;
    QList<nlohmann::json> m_contatos;
    QList<nlohmann::json> m_comunicacoes;
    std::optional<nlohmann::json> m_clienteInfo;
    std::optional<nlohmann::json> m_conexao;
    std::optional<QString> m_enviando;
    std::optional<QString> m_lockError;
    std::optional<QString> m_loadError;
    QMap<Parte, QString> m_falhas;
    quint64 m_loadGeneration = 0;

    QToolButton* m_liberarAction;
    QToolButton* m_assumirAction;
    QToolButton* m_refreshAction;
    QStackedLayout* m_stack;
    QLabel* m_naoEncontrada;
    QPushButton* m_naoEncontradaRetry;
    QFrame* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_bannerAtualizar;
    NoticeCard* m_falhaParcial;
    QTabWidget* m_tabs;
    OcorrenciaClienteTab* m_tabCliente;
    OcorrenciaEventosTab* m_tabEventos;
    OcorrenciaHistoricoTab* m_tabHistorico;
    OcorrenciaConclusaoTab* m_tabConclusao;
};

} // namespace korva
