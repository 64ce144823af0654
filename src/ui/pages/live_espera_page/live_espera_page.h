#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

class QLabel;
class QMenu;

namespace korva {

class OcorrenciaListView;

// "Em Espera": the occurrences on hold with the time they come back, and a menu to take one or
// to reopen it at once.
class LiveEsperaPage : public Page {
    Q_OBJECT
public:
    LiveEsperaPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveEsperaPage() override;

    void refresh() override;
    OcorrenciaListView* lista() const { return m_lista; }

private:
    void render();
    void openMenu(qint64 id, const QPoint& globalPos);
    QCoro::Task<> reabrir(qint64 id);

    OcorrenciaListView* m_lista;
    QLabel* m_vazia;
};

} // namespace korva
