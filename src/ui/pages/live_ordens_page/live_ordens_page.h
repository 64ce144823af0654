#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace korva {

class CardListModel;
class CardListView;
struct CardRow;

// "Ordens de Serviço": the company's work orders, filtered by status on the server; creates an
// order and opens one.
class LiveOrdensPage : public Page {
    Q_OBJECT
public:
    LiveOrdensPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveOrdensPage() override;

    void refresh() override;

    // How one order reads in the list.
    static CardRow rowFor(const OrdemServicoModel& ordem);

    // The status key the list is filtered by; none: all.
    const std::optional<QString>& filtro() const { return m_filtro; }
    // The filter menu's choice: a status key, or none for "Todas"; reloads.
    void filtrar(std::optional<QString> status);
    bool isLoading() const { return m_loading; }
    const QList<OrdemServicoModel>& ordens() const { return m_ordens; }
    CardListView* lista() const { return m_lista; }
    QMenu* filtroMenu() const { return m_filtroMenu; }

private:
    QCoro::Task<> _load();
    QCoro::Task<> _criarOrdem();
    void render();

    std::optional<QString> m_filtro;
    QList<OrdemServicoModel> m_ordens;
    bool m_loading = true;
    // Bumped by every load: the answer of an older filter is not shown.
    quint64 m_generation = 0;

    QStackedLayout* m_stack;
    QWidget* m_carregando;
    CardListModel* m_model;
    CardListView* m_lista;
    QMenu* m_filtroMenu;
    QPushButton* m_fab;
};

} // namespace korva
