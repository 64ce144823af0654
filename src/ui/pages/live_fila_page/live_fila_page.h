#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <memory>

class QLabel;

namespace korva {

class ClockTimer;
class NoticeCard;
class OcorrenciaListView;

// "Fila de Atendimento": every open occurrence, marked by SLA, level, priority and lock owner.
// Follows AppServices; a reload keeps the scroll position and the selected occurrence.
class LiveFilaPage : public Page {
    Q_OBJECT
public:
    LiveFilaPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveFilaPage() override;

    void refresh() override;
    OcorrenciaListView* lista() const { return m_lista; }

private:
    void render();

    std::unique_ptr<ClockTimer> m_marks;
    NoticeCard* m_semSync;
    OcorrenciaListView* m_lista;
    QLabel* m_vazia;
};

} // namespace korva
