#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QWidget;

namespace korva {

class ClockTimer;
class ConfirmDialog;
class CounterCard;
class NoticeCard;
class OcorrenciaListView;
struct OcorrenciaModel;
struct WsNotification;

// The operator's home screen: the channel and company notices, the counters, the head of the
// queue, the latest events, and the "Ocorrência pendente" prompt for the occurrence at the head.
// Everything shown comes from AppServices; each change updates the widgets in place.
class DashboardPage : public Page {
    Q_OBJECT
public:
    DashboardPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~DashboardPage() override;

    void refresh() override;

    // Navigation extras. The occurrence screen opened from the prompt gets kDoAviso; when a colleague
    // holds it, it comes back here with kOcupadaId and kOcupadaPor (the colleague's name).
    static constexpr const char* kDoAviso = "do_aviso";
    static constexpr const char* kOcupadaId = "ocupada_id";
    static constexpr const char* kOcupadaPor = "ocupada_por";

    // The occurrence whose prompt is open, and the prompt (tests, tools).
    std::optional<qint64> openPromptId() const;
    ConfirmDialog* openPrompt() const;

private:
    struct EventoRow {
        QWidget* row;
        QLabel* title;
        QLabel* subtitle;
    };

    QCoro::Task<> _load();
    // Goes to `route` when the operator may open `moduleKey`, otherwise says why not.
    void _irPara(const QString& route, const QString& moduleKey);
    // Shows the colleague's occurrence line on its own when no prompt took it.
    void sayOcupadaUnlessOffered();
    void onNotification(const WsNotification& notification);
    void render();
    void renderEventos();
    // Keeps the one prompt in step with the queue: open while there is something to take, moved to
    // the next one when a colleague takes its occurrence, closed when none is left.
    void syncPrompt();
    void openPromptFor(const OcorrenciaModel& ocorrencia);
    // Closes the prompt without putting its occurrences off (it moved, or the screen goes).
    void closePrompt();

    std::unique_ptr<ClockTimer> m_refreshTimer;
    QPointer<ConfirmDialog> m_prompt;
    // A prompt check runs right after this turn's redraw.
    bool m_promptScheduled = false;
    int m_loadsRunning = 0;
    // "#id já está em atendimento por X": shown atop the next prompt, or alone when none follows.
    std::optional<QString> m_ocupada;

    NoticeCard* m_offline;
    NoticeCard* m_outraEmpresa;
    CounterCard* m_pendentes;
    CounterCard* m_emEspera;
    CounterCard* m_online;
    CounterCard* m_offlineCount;
    CounterCard* m_armadas;
    CounterCard* m_tma;
    OcorrenciaListView* m_fila;
    QLabel* m_filaVazia;
    QList<EventoRow> m_eventos;
    // The list the rows show (shared with the services' own until it is replaced).
    std::optional<QList<EventoModel>> m_eventosMostrados;
    QLabel* m_eventosVazios;
    QLabel* m_atualizado;
};

} // namespace korva
