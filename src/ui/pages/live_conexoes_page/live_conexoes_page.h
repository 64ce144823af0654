#pragma once

#include "models/api_models.h"
#include "pages/live_conexoes_page/conexao_status.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QHash>
#include <QList>

#include <optional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korva {

class CardFilterModel;
class CardListModel;
class CardListView;
class NoticeCard;

// The panels' network connections as the receiver sees them, and the blocked addresses: filter by
// status (chips, or the route's "status"), search, a detail sheet with remote commands, block,
// unblock and delete. Both lists are AppServices', so a pushed change shows at once.
class LiveConexoesPage : public Page {
    Q_OBJECT
public:
    LiveConexoesPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveConexoesPage() override;

    void refresh() override;

    const std::optional<QString>& filtro() const { return m_filtro; }
    void setFiltro(const std::optional<QString>& filtro);
    bool isLoading() const { return m_loading; }
    QLineEdit* busca() const { return m_busca; }
    CardListView* lista() const { return m_lista; }
    CardListView* bloqueados() const { return m_bloqueados; }
    QTabWidget* abas() const { return m_abas; }
    // The connection behind a card of the list.
    const ConexaoModel* conexao(qint64 chave) const;

    // The detail sheet of a connection (its passwords status first, when it has a client).
    QCoro::Task<> abrirDetalhe(qint64 chave);

private:
    void render();
    void renderTextos();
    QCoro::Task<> carregar();
    QCoro::Task<> bloquear(ConexaoModel conexao);
    QCoro::Task<> desbloquear(QString fabricante, QString ip, QString mac);
    QCoro::Task<> confirmarExcluir(ConexaoModel conexao);

    std::optional<QString> m_filtro;
    bool m_loading = false;
    QTabWidget* m_abas;
    QLineEdit* m_busca;
    NoticeCard* m_banner;
    QList<QPushButton*> m_chips;
    QPushButton* m_todas;
    CardListModel* m_modelo;
    CardFilterModel* m_filtradas;
    CardListView* m_lista;
    CardListModel* m_modeloBloqueados;
    CardListView* m_bloqueados;
    conexoes::ConexaoRows m_conexoes;
    QHash<qint64, IpBloqueadoModel> m_ipsBloqueados;
    // The lists last drawn: unchanged data is not drawn again (AppServices notifies often).
    QList<ConexaoModel> m_shownConexoes;
    QList<IpBloqueadoModel> m_shownBloqueados;
};

} // namespace korva
