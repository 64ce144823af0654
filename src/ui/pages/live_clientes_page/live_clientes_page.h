#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

class QLineEdit;
class QPushButton;

namespace korva {

class RecordListView;
struct RecordRow;

// "Clientes": the monitored sites of the company, as AppServices holds them. Search on the server,
// create a client with its panel data, arm or disarm from the actions sheet, delete, open one.
class LiveClientesPage : public Page {
    Q_OBJECT
public:
    LiveClientesPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveClientesPage() override;

    void refresh() override;
    RecordListView* lista() const { return m_lista; }
    QLineEdit* busca() const { return m_busca; }

    // How one client reads in the list.
    static RecordRow rowFor(const ClienteModel& cliente);
    // "Excluir "Nome" (conta 0001)? Esta ação não pode ser desfeita."
    static QString textoExclusao(const ClienteModel& cliente);

private:
    void render();
    void buscar();
    void abrir(qint64 id);
    const ClienteModel* clienteOf(qint64 id) const;
    void mostrarAcoes(qint64 id);
    QCoro::Task<> criarCliente();
    QCoro::Task<> confirmarExclusao(ClienteModel cliente);

    QLineEdit* m_busca;
    RecordListView* m_lista;
    QPushButton* m_fab;
    // The list last drawn: unchanged data is not drawn again (AppServices notifies often).
    QList<ClienteModel> m_shown;
};

} // namespace korva
