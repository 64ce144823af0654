#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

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

    bool isLoading() const { return m_loading; }
    const std::optional<OcorrenciaModel>& ocorrencia() const { return m_ocorrencia; }
    bool lockHeld() const { return m_lockHeld; }
    bool lockedByOther() const { return m_lockedByOther; }
    bool isBusy() const { return m_busy; }
    // The hold time that would be sent; none when the custom minutes do not parse.
    std::optional<int> _minutosEsperaEfetivos() const;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _carregar(int id, quint64 geracao);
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
    quint64 m_loadGeneration = 0;

    QToolButton* m_liberarAction;
    QToolButton* m_assumirAction;
    QToolButton* m_refreshAction;
    QStackedLayout* m_stack;
    QLabel* m_naoEncontrada;
    QFrame* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_bannerAtualizar;
    QTabWidget* m_tabs;
    OcorrenciaClienteTab* m_tabCliente;
    OcorrenciaEventosTab* m_tabEventos;
    OcorrenciaHistoricoTab* m_tabHistorico;
    OcorrenciaConclusaoTab* m_tabConclusao;
};

} // namespace korva
