/*
 * Builds the operator dashboard: a scrolling column of notice cards, counters, the occurrence
 * queue and the latest events, kept in step with AppServices. Loads go through reloadCompanyState
 * or fetchEventos. AppServices::changed triggers render, which rewrites every widget from the
 * services' state and then lets syncPrompt open, keep or close the pending-occurrence dialog.
 * Loads start from a 10 s timer, from relevant notifications, and once after construction, and run
 * only while this is the shown page. m_ocupada holds a "taken by a colleague" message, shown in
 * whichever comes first: the next prompt or a snack bar.
 */
#include "pages/dashboard_page/dashboard_page.h"
#include "config/route_paths.h"
#include "models/timestamp_text.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/notice_card.h"
#include "components/ocorrencia_list_view.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "pages/dashboard_page/counter_card.h"
#include "platform/clock.h"
#include "services/async.h"
#include "services/websocket_service.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace korva {

namespace {
constexpr int kDashboardMaxWidth = 1120;
constexpr int kFilaLimite = 10;
constexpr int kEventosLimite = 8;
constexpr std::chrono::seconds kReload{10};

// QLabel repaints on every setText; a reload usually changes nothing.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

QString nomeOuContaDashboard(const OcorrenciaModel& o) {
    // Only an absent name falls back to the account code; a present but empty name is used as it
    // is.
    return o.cliente_nome ? *o.cliente_nome : o.codigo_conta;
}

// For example, id 42 with no name gives "#42 já está em atendimento por outro operador".
QString jaEmAtendimento(qint64 id, const std::optional<QString>& por) {
    return QStringLiteral("#%1 já está em atendimento por %2")
        .arg(id)
        .arg(por.value_or(DashboardPage::tr("outro operador")));
}
} // namespace

DashboardPage::DashboardPage(UiContext& context, const RouteParams& params, QWidget* parent)
    : Page(context, parent) {
    // The route can name an occurrence a colleague took. Its message waits in m_ocupada until
    // sayOcupadaUnlessOffered or openPromptFor uses it.
    if (const std::optional<int> ocupada = params.intParam(QString::fromLatin1(kOcupadaId)))
        m_ocupada = jaEmAtendimento(*ocupada, params.textParam(QString::fromLatin1(kOcupadaPor)));
    setObjectName(QStringLiteral("DashboardPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(tr("KORVA — Dashboard"));
    addRefreshAction(QStringLiteral("dashboardRefresh"));

    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    bodyLayout->addWidget(scroll);
    // Every widget below is parented to the width-capped column that owns this layout.
    QVBoxLayout* content = scrollingColumn(scroll, kDashboardMaxWidth);
    QWidget* column = content->parentWidget();

    m_offline = new NoticeCard(QStringLiteral("cloud_off"), StateColors::red, Qt::white, column);
    m_offline->setObjectName(QStringLiteral("dashboardSemSync"));
    m_offline->setTitle(tr("Sem sync em tempo real — reconectando…"));
    m_offline->setSubtitle(tr("As atualizações podem atrasar até a conexão voltar."));
    content->addWidget(m_offline);

    m_outraEmpresa = new NoticeCard(QStringLiteral("swap_horiz"), QColor(0xFF, 0xEC, 0xB3),
                                    QColor(0xFF, 0x8F, 0x00), column);
    m_outraEmpresa->setObjectName(QStringLiteral("dashboardOutraEmpresa"));
    m_outraEmpresa->setSubtitle(tr("Super-admin: contexto de outra empresa"));
    QPushButton* trocar = m_outraEmpresa->addButton(tr("Trocar"), QStringLiteral("dashboardTrocarEmpresa"));
    connect(trocar, &QPushButton::clicked, this, [this] { router().go(routes::empresas); });
    content->addWidget(m_outraEmpresa);

    auto* counters = new QGridLayout;
    counters->setSpacing(12);
    const auto counter = [&](const QString& name, const QString& label, const QColor& color,
                             const QString& route, const QString& moduleKey) {
        // An empty route builds the card non-tappable with no click connection, as for the TMA
        // counter.
        auto* card = new CounterCard(label, color, !route.isEmpty(), column);
        card->setObjectName(name);
        if (!route.isEmpty())
            connect(card, &CounterCard::clicked, this,
                    [this, route, moduleKey] { _irPara(route, moduleKey); });
        // The column is the layout's current item count, so the six cards fill columns 0 to 5 of
        // row 0 in the order they are created.
        counters->addWidget(card, 0, counters->count());
        return card;
    };
    m_pendentes = counter(QStringLiteral("contadorPendentes"), tr("Pendentes"), StateColors::red,
                          routes::liveFila, QStringLiteral("fila"));
    m_emEspera = counter(QStringLiteral("contadorEmEspera"), tr("Em Espera"), StateColors::orange,
                         routes::liveEspera, QStringLiteral("espera"));
    m_online = counter(QStringLiteral("contadorOnline"), tr("Online"), StateColors::green,
                       routes::liveConexoes(QStringLiteral("online")), QStringLiteral("conexoes"));
    m_offlineCount = counter(QStringLiteral("contadorOffline"), tr("Offline"), StateColors::grey,
                             routes::liveConexoes(QStringLiteral("offline")), QStringLiteral("conexoes"));
    m_armadas = counter(QStringLiteral("contadorArmadas"), tr("Armadas"), StateColors::blue,
                        routes::centraisArmadas, QStringLiteral("centrais_armadas"));
    m_tma = counter(QStringLiteral("contadorTma"), tr("TMA hoje"), StateColors::teal, {}, {});
    content->addLayout(counters);
    // Whether what is shown is current: the time the server last told us anything.
    m_atualizado = makeLabel(QString(), AppTheme::font(TypeStyle::bodySmall), colors.secondaryText, column);
    m_atualizado->setObjectName(QStringLiteral("dashboardAtualizado"));
    m_atualizado->setAlignment(Qt::AlignRight);
    content->addWidget(m_atualizado);

    const auto heading = [&](const QString& text) {
        QLabel* label =
            makeLabel(text, AppTheme::font(TypeStyle::titleMedium, 600), colors.primaryText, column);
        content->addSpacing(8);
        content->addWidget(label);
    };
    heading(tr("Fila de Ocorrências"));
    m_fila = new OcorrenciaListView(OcorrenciaListModel::Style::Dashboard, column);
    m_fila->setObjectName(QStringLiteral("dashboardFila"));
    m_fila->setFitToContents(true);
    connect(m_fila, &OcorrenciaListView::ocorrenciaActivated, this, [this](qint64 id) {
        // An activation is ignored unless this page is the shown one.
        if (isShownPage())
            router().go(routes::ocorrenciaDetalhe(id));
    });
    content->addWidget(m_fila);
    m_filaVazia = makeLabel(tr("Nenhuma ocorrência aberta."), AppTheme::font(TypeStyle::bodyMedium),
                            colors.secondaryText, column);
    m_filaVazia->setObjectName(QStringLiteral("dashboardFilaVazia"));
    content->addWidget(m_filaVazia);

    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    const auto link = [&](const QString& name, const QString& text, const QString& route) {
        auto* button = new QPushButton(text, column);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, route] { router().go(route); });
        links->addWidget(button);
    };
    link(QStringLiteral("dashboardMapa"), tr("Mapa"), routes::liveMapa);
    link(QStringLiteral("dashboardEstatisticas"), tr("Estatísticas"), routes::liveEstatisticas);
    links->addStretch(1);
    content->addLayout(links);

    heading(tr("Últimos Eventos"));
    auto* eventos = new QFrame(column);
    eventos->setProperty("card", QStringLiteral("plain"));
    auto* eventosLayout = new QVBoxLayout(eventos);
    eventosLayout->setContentsMargins(16, 8, 16, 8);
    eventosLayout->setSpacing(0);
    // The eight rows are built once and reused. renderEventos fills or hides them, so an update
    // creates no widgets.
    for (int i = 0; i < kEventosLimite; ++i) {
        auto* row = new QWidget(eventos);
        row->setObjectName(QStringLiteral("dashboardEvento_%1").arg(i));
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        rowLayout->setSpacing(2);
        QLabel* title =
            makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium, 500), colors.primaryText, row);
        title->setObjectName(QStringLiteral("eventoTitulo"));
        QLabel* subtitle =
            makeLabel(QString(), AppTheme::font(TypeStyle::labelSmall), colors.secondaryText, row);
        subtitle->setObjectName(QStringLiteral("eventoSubtitulo"));
        rowLayout->addWidget(title);
        rowLayout->addWidget(subtitle);
        eventosLayout->addWidget(row);
        m_eventos.append({row, title, subtitle});
    }
    m_eventosVazios = makeLabel(tr("Nenhum evento recente."), AppTheme::font(TypeStyle::bodyMedium),
                                colors.secondaryText, eventos);
    m_eventosVazios->setObjectName(QStringLiteral("dashboardEventosVazios"));
    eventosLayout->addWidget(m_eventosVazios);
    content->addWidget(eventos);
    content->addStretch(1);

    AppServices& app = services();
    // render runs on every change in the services, whether or not this page started the load.
    connect(&app, &AppServices::changed, this, &DashboardPage::render);
    connect(&app, &AppServices::notificationReceived, this, &DashboardPage::onNotification);

    m_refreshTimer = context.clock.createTimer();
    // A tick while a load still runs is skipped: that load brings the news.
    connect(m_refreshTimer.get(), &ClockTimer::timeout, this, [this] {
        // m_loadsRunning counts the _load calls still awaiting, so a tick during a load is
        // skipped.
        if (m_loadsRunning == 0)
            refresh();
    });
    m_refreshTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kReload), false);

    render();
    // The first load once the screen is on screen.
    QTimer::singleShot(0, this, &DashboardPage::refresh);
}

DashboardPage::~DashboardPage() {
    // Closing through closePrompt makes services().avisoFechado run even when the page goes away
    // with the dialog open.
    closePrompt();
}

ConfirmDialog* DashboardPage::openPrompt() const {
    return m_prompt;
}

std::optional<qint64> DashboardPage::openPromptId() const {
    // The queue's offered id is reported only while a prompt is open; otherwise the result is
    // nullopt.
    return m_prompt ? services().fila().offered() : std::nullopt;
}

void DashboardPage::refresh() {
    // On a hidden page the timer still ticks, but nothing loads.
    if (isShownPage())
        detach(_load(), "dashboard: reload");
}

QCoro::Task<> DashboardPage::_load() {
    // After the await, the QPointer tells whether the page still exists; the counter is
    // decremented only then, because it belongs to the page.
    QPointer<DashboardPage> self(this);
    ++m_loadsRunning;
    co_await services().reloadCompanyState();
    if (!self)
        co_return;
    --m_loadsRunning;
    // Back from an occurrence a colleague had taken: once the fresh lists are drawn.
    sayOcupadaUnlessOffered();
}

void DashboardPage::sayOcupadaUnlessOffered() {
    if (!m_ocupada)
        return;
    // After the prompt check that this turn's redraw scheduled.
    QTimer::singleShot(0, this, [this] {
        // m_ocupada is checked again because openPromptFor may have used it meanwhile. Taking it
        // with exchange shows it only once.
        if (m_ocupada && !m_prompt && isShownPage())
            snackBar().showMessage(*std::exchange(m_ocupada, std::nullopt));
    });
}

void DashboardPage::onNotification(const WsNotification& notification) {
    if (!isShownPage())
        return;
    // "ocorrencia" and "connection" reload the whole company state, "event" fetches only the
    // recent events, and any other kind is ignored.
    if (notification.kind == QLatin1String("ocorrencia") || notification.kind == QLatin1String("connection"))
        refresh();
    else if (notification.kind == QLatin1String("event"))
        detach(ignoringErrors(services().fetchEventos(AppServices::kEventosRecentes)), "dashboard: events");
}

void DashboardPage::_irPara(const QString& route, const QString& moduleKey) {
    // Access is checked on each click, so a change in permissions applies without rebuilding the
    // page.
    if (services().canAccess(moduleKey))
        router().go(route);
    else
        snackBar().showMessage(tr("Sem permissão para acessar este módulo."));
}

void DashboardPage::render() {
    const AppServices& app = services();
    m_offline->setVisible(!app.channelUp());

    const std::optional<OperadorModel>& me = app.me();
    const bool outraEmpresa = me && me->emOutraEmpresa();
    // The title is set only when the card shows; a hidden card keeps its last title.
    if (outraEmpresa)
        m_outraEmpresa->setTitle(tr("Operando como ") + me->empresa_slug.value_or(QString()));
    m_outraEmpresa->setVisible(outraEmpresa);

    const std::optional<DashboardModel>& dashboard = app.dashboard();
    // The pointer to member lets one lambda read any counter field. With no dashboard yet, every
    // counter reads "0" and TMA reads "—".
    const auto count = [&](qint64 DashboardModel::*field) {
        return QString::number(dashboard ? (*dashboard).*field : 0);
    };
    m_pendentes->setValue(count(&DashboardModel::pendentes));
    m_emEspera->setValue(count(&DashboardModel::em_espera));
    m_online->setValue(count(&DashboardModel::online));
    m_offlineCount->setValue(count(&DashboardModel::offline));
    m_armadas->setValue(count(&DashboardModel::armadas));
    m_tma->setValue(dashboard ? dashboard->tmaFormatado() : QStringLiteral("—"));
    const std::optional<QDateTime>& atualizado = app.ultimaAtualizacao();
    setText(m_atualizado,
            atualizado ? tr("Atualizado às ") + atualizado->toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                       : tr("Aguardando dados do servidor…"));

    const OcorrenciaListModel::Context marks{
        context().clock.now(),
        dashboard ? dashboard->sla_segundos_atencao : DashboardModel::kSlaPadraoSegundos, std::nullopt};
    m_fila->setOcorrencias(app.ocorrencias(), marks, kFilaLimite);
    // The list and its empty label toggle on the same test, so exactly one of them is visible.
    m_fila->setVisible(!app.ocorrencias().isEmpty());
    m_filaVazia->setVisible(app.ocorrencias().isEmpty());
    renderEventos();
    // Prompt handling runs last, so it sees the counters and the queue that this render has just
    // updated.
    syncPrompt();
}

void DashboardPage::renderEventos() {
    const QList<EventoModel>& eventos = services().eventos();
    // A notification about something else: the same list, nothing to lay out again.
    if (m_eventosMostrados && m_eventosMostrados->constData() == eventos.constData() &&
        m_eventosMostrados->size() == eventos.size())
        return;
    // A stored copy shares the list's data, so the pointer test above holds until the services
    // replace the list. A new list with equal contents still counts as new.
    m_eventosMostrados = eventos;
    for (qsizetype i = 0; i < m_eventos.size(); ++i) {
        const EventoRow& row = m_eventos.at(i);
        // Rows beyond the number of events are hidden; with 3 events, rows 3 to 7 are hidden.
        if (i >= eventos.size()) {
            row.row->hide();
            continue;
        }
        const EventoModel& evento = eventos.at(i);
        setText(row.title, formatTimestamp(evento.timestamp.value_or(QString())) + QStringLiteral(" — ") +
                               evento.descricao);
        // The raw timestamp becomes the tooltip, escaped by plainToolTip, while the title shows it
        // formatted.
        row.title->setToolTip(plainToolTip(evento.timestamp.value_or(QString())));
        QString subtitle = evento.codigo_conta;
        // A name made only of spaces counts as absent, leaving just the account and the zone.
        const QString nome = evento.cliente_nome.value_or(QString()).trimmed();
        if (!nome.isEmpty())
            subtitle += QStringLiteral(" — ") + nome;
        subtitle += QStringLiteral(" | Zona ") + evento.zona;
        setText(row.subtitle, subtitle);
        row.row->show();
    }
    m_eventosVazios->setVisible(eventos.isEmpty());
}

void DashboardPage::syncPrompt() {
    if (!isShownPage())
        return;
    const AppServices& app = services();
    const std::optional<OcorrenciaModel> offer = app.ocorrenciaParaAtender();
    if (m_prompt) {
        const std::optional<qint64> shown = app.fila().offered();
        // The open dialog stays when its id is still the current offer.
        if (offer && shown == offer->id)
            return;
        // Taken by a colleague meanwhile: the next free one is offered instead, with a word on it.
        if (shown && app.fila().heldByColleague(*shown)) {
            std::optional<QString> por;
            for (const OcorrenciaModel& ocorrencia : app.ocorrencias()) {
                // The loop does not break, so if the id appears twice, the last match's name is
                // kept.
                if (ocorrencia.id == *shown)
                    por = ocorrencia.operador_travado_nome;
            }
            m_ocupada = jaEmAtendimento(*shown, por);
        }
        closePrompt();
    }
    if (!offer) {
        sayOcupadaUnlessOffered();
        return;
    }
    // exchange sets the flag and returns its old value, so several renders in one event-loop turn
    // schedule only one check.
    if (std::exchange(m_promptScheduled, true))
        return;
    // Right after this redraw, against the queue as it is then.
    QTimer::singleShot(0, this, [this] {
        m_promptScheduled = false;
        // The offer is looked up again here because the queue may have changed since scheduling.
        // An open prompt or a hidden page cancels the check.
        if (m_prompt || !isShownPage())
            return;
        if (const std::optional<OcorrenciaModel> next = services().ocorrenciaParaAtender())
            openPromptFor(*next);
        else
            sayOcupadaUnlessOffered();
    });
}

void DashboardPage::closePrompt() {
    if (!m_prompt)
        return;
    // Disconnecting before reject stops the finished handler from running, so avisoFechado is
    // called once, here, with false.
    const QPointer<ConfirmDialog> prompt = std::exchange(m_prompt, nullptr);
    disconnect(prompt, nullptr, this, nullptr);
    services().avisoFechado(false);
    prompt->reject();
}

void DashboardPage::openPromptFor(const OcorrenciaModel& ocorrencia) {
    const qint64 id = ocorrencia.id;
    // The one a colleague took first comes before the one offered instead.
    const QString antes =
        m_ocupada ? *std::exchange(m_ocupada, std::nullopt) + QStringLiteral("\n\n") : QString();
    auto* dialog =
        new ConfirmDialog(this, tr("Ocorrência pendente"),
                          antes + QStringLiteral("#") + QString::number(id) + QStringLiteral(" — ") +
                              nomeOuContaDashboard(ocorrencia) + u'\n' + ocorrencia.tipo,
                          tr("Atender"), ConfirmDialog::Tone::Normal);
    dialog->setObjectName(QStringLiteral("ocorrenciaPendenteDialog"));
    // The dialog deletes itself on close. m_prompt is a guarded pointer, so it goes null if the
    // dialog is deleted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->cancelButton()->setText(tr("Depois"));
    dialog->cancelButton()->setObjectName(QStringLiteral("ocorrenciaPendenteDepois"));
    dialog->cancelButton()->setDefault(false);
    dialog->confirmButton()->setObjectName(QStringLiteral("ocorrenciaPendenteAtender"));
    // Enter takes the occurrence, Escape leaves it for later.
    dialog->confirmButton()->setDefault(true);
    m_prompt = dialog;
    // Telling the services which id is shown pairs with avisoFechado, called from the finished
    // handler or from closePrompt.
    services().avisoMostrado(id);
    connect(dialog, &QDialog::finished, this, [this, id](int result) {
        m_prompt.clear();
        // "Depois" (Escape, the button): the siren goes on, the prompt comes back with the next one.
        services().avisoFechado(result != QDialog::Accepted);
        // A declined prompt, or an accepted one on a page no longer shown, stops here without
        // taking the occurrence.
        if (result != QDialog::Accepted || !isShownPage())
            return;
        services().atenderOcorrenciaAlarm(id, QStringLiteral("aviso Ocorrência pendente"));
        // A lock that meets a colleague's brings the operator back here, to the next one.
        router().go(routes::ocorrenciaDetalhe(id), {{QString::fromLatin1(kDoAviso), true}});
    });
    // open() shows the dialog window-modal and returns at once, so the answer arrives only through
    // finished.
    dialog->open();
    dialog->confirmButton()->setFocus();
}

} // namespace korva
