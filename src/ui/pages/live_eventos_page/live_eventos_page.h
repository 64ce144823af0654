#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

class QLineEdit;

namespace korva {

class BusyButton;
class RecordListView;
struct RecordRow;

// "Eventos em Tempo Real": the recent-event list that AppServices holds (the latest 200 on opening),
// searched on the server by text, account and manufacturer. Panic and fire stand out in red.
class LiveEventosPage : public Page {
    Q_OBJECT
public:
    LiveEventosPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveEventosPage() override;

    static constexpr int kLimite = 200;

    void refresh() override;

    RecordListView* lista() const { return m_lista; }
    QLineEdit* texto() const { return m_texto; }
    QLineEdit* conta() const { return m_conta; }
    QLineEdit* fabricante() const { return m_fabricante; }
    BusyButton* buscarButton() const { return m_buscar; }
    bool isSearching() const { return m_buscando; }

    // How one event reads in the list; `id` tells apart rows whose texts are the same.
    static RecordRow rowFor(const EventoModel& evento, qint64 id);
    static bool isCritico(const EventoModel& evento);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _buscar();
    void render();

    QLineEdit* m_texto;
    QLineEdit* m_conta;
    QLineEdit* m_fabricante;
    BusyButton* m_buscar;
    RecordListView* m_lista;
    bool m_buscando = false;
    // The list last drawn: unchanged data is not drawn again (AppServices notifies often).
    QList<EventoModel> m_shown;
};

} // namespace korva
