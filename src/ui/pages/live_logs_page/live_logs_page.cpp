/*
 * Builds the audit log page: a spinner and a record list in a stacked widget, filled from the JSON
 * that AppServices::fetchAuditoria returns. `_load` numbers each load so only the newest writes
 * `m_registros`. A failure keeps the previous entries and reports the error in a snack bar. render
 * turns each entry into a row, with ids counted from 1 in array order.
 */
#include "pages/live_logs_page/live_logs_page.h"

#include "app_state/app_services.h"
#include "components/progress_ring.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "models/payload_values.h"
#include "models/timestamp_text.h"
#include "services/async.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace korva {

LiveLogsPage::LiveLogsPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveLogsPage"));
    setupFrame(tr("Auditoria / Logs"));
    addRefreshAction(QStringLiteral("logsRefresh"));

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();
    m_stack = new QStackedWidget(column);
    m_carregando = centred(new ProgressRing(40), m_stack);
    m_carregando->setObjectName(QStringLiteral("logsCarregando"));
    m_stack->addWidget(m_carregando);
    m_lista = new RecordListView(m_stack);
    m_lista->setObjectName(QStringLiteral("logsLista"));
    m_lista->setSubtitleLines(2);
    m_stack->addWidget(m_lista);
    layout->addWidget(m_stack, 1);

    render();
    refresh();
}

LiveLogsPage::~LiveLogsPage() = default;

// The title is the action; the first subtitle line is the formatted time and operator name, and
// the second is the detail. `setSubtitleLines(2)` in the constructor leaves room for both.
RecordRow LiveLogsPage::rowFor(const nlohmann::json& registro, qint64 id) {
    using payload::member;
    using payload::textForm;
    RecordRow row;
    row.id = id;
    row.title = textForm(member(registro, "acao"));
    const QString criadoEm = textForm(member(registro, "criado_em"));
    row.subtitle = formatTimestamp(criadoEm) + QStringLiteral(" | ") +
                   textForm(member(registro, "operador_nome")) + QLatin1Char('\n') +
                   textForm(member(registro, "detalhe"));
    row.markTooltip = criadoEm;
    return row;
}

void LiveLogsPage::refresh() {
    detach(_load(), "audit log: load");
}

QCoro::Task<> LiveLogsPage::_load() {
    const ShownGuard shown(this);
    // A newer refresh raises `m_geracao`, so an older load that ends later returns without
    // writing.
    const int geracao = ++m_geracao;
    AppServices& app = services();
    m_loading = true;
    render();
    // The exception is kept and reported only after the guard below, so a stale or hidden load
    // shows no error.
    std::exception_ptr falha;
    nlohmann::json registros;
    try {
        registros = co_await app.fetchAuditoria();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown || geracao != m_geracao)
        co_return;
    // A failure keeps the entries already shown and says why in red.
    if (falha)
        snackBar().showError(errorText(falha));
    else
        m_registros = registros.is_array() ? std::move(registros) : nlohmann::json::array();
    m_loading = false;
    render();
}

void LiveLogsPage::render() {
    if (m_loading) {
        m_stack->setCurrentWidget(m_carregando);
        return;
    }
    QList<RecordRow> rows;
    rows.reserve(qsizetype(m_registros.size()));
    // Ids are positions only, so the same entry gets a different id when new entries arrive ahead
    // of it.
    qint64 id = 0;
    for (const nlohmann::json& registro : m_registros)
        rows.append(rowFor(registro, ++id));
    m_lista->setRows(std::move(rows));
    m_stack->setCurrentWidget(m_lista);
}

} // namespace korva
