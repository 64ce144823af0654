/*
 * Builds the live events page: three filter fields and a search button above a list drawn from the
 * events AppServices holds. Opening and refresh fetch the latest kLimite events. A search sends
 * the trimmed filters to the server. Either result reaches this screen only through
 * AppServices::changed, which calls render. render skips redrawing when the shared list is
 * unchanged and hashes each event's texts into a row id.
 */
#include "pages/live_eventos_page/live_eventos_page.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/record_list_view.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "models/evento_critico.h"
#include "models/timestamp_text.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {

// Blue marks ordinary events and the darker red marks those isCritico flags.
const QColor kAzul = StateColors::blue;
const QColor kVermelho = StateColors::red700;

} // namespace

LiveEventosPage::LiveEventosPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveEventosPage"));
    setupFrame(tr("Eventos em Tempo Real"));
    addRefreshAction(QStringLiteral("eventosRefresh"));

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();

    // Each field's Enter starts a search, like the button does.
    const auto campo = [this, column](const QString& rotulo, const QString& nome) {
        auto* field = new TextField(rotulo, column);
        field->lineEdit()->setObjectName(nome);
        // Enter in any filter searches.
        connect(field->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { detach(_buscar(), "events: search"); });
        return field;
    };
    auto* linha1 = new QHBoxLayout;
    linha1->setSpacing(12);
    TextField* texto = campo(tr("Texto / descrição"), QStringLiteral("eventosTexto"));
    TextField* conta = campo(tr("Código conta"), QStringLiteral("eventosConta"));
    linha1->addWidget(texto, 2);
    linha1->addWidget(conta, 1);
    layout->addLayout(linha1);

    auto* linha2 = new QHBoxLayout;
    linha2->setSpacing(12);
    TextField* fabricante = campo(tr("Fabricante"), QStringLiteral("eventosFabricante"));
    linha2->addWidget(fabricante, 1);
    m_buscar = new BusyButton(tr("Buscar"), QStringLiteral("filled"), column);
    m_buscar->setObjectName(QStringLiteral("eventosBuscar"));
    m_buscar->setLeadingIcon(QStringLiteral("search"));
    // As tall as the field beside it (the style sheet sizes the box, not the widget).
    m_buscar->setStyleSheet(QStringLiteral("QPushButton { min-height: 46px; }"));
    // Enter on the focused button searches too (autoDefault would shrink its look).
    m_buscar->installEventFilter(this);
    connect(m_buscar, &QPushButton::clicked, this, [this] { detach(_buscar(), "events: search"); });
    linha2->addWidget(m_buscar, 0, Qt::AlignBottom);
    layout->addLayout(linha2);
    m_texto = texto->lineEdit();
    m_conta = conta->lineEdit();
    m_fabricante = fabricante->lineEdit();

    m_lista = new RecordListView(column);
    m_lista->setObjectName(QStringLiteral("eventosLista"));
    m_lista->setEmptyText(tr("Nenhum evento encontrado."));
    layout->addWidget(m_lista, 1);

    // Every change to AppServices state calls render, which itself decides whether the events
    // changed.
    connect(&services(), &AppServices::changed, this, &LiveEventosPage::render);
    render();
    refresh();
    m_texto->setFocus();
}

LiveEventosPage::~LiveEventosPage() = default;

bool LiveEventosPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buscar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only acts while the button is enabled. Other keys and other objects fall through to
        // Page::eventFilter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_buscar->isEnabled()) {
            m_buscar->click();
            // Returning true consumes the key press, so it is not handled a second time.
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

void LiveEventosPage::refresh() {
    // Never fails: a failed fetch keeps the list as it was.
    detach(withoutResult(services().fetchEventos(kLimite)), "events: load");
}

bool LiveEventosPage::isCritico(const EventoModel& evento) {
    return isDescricaoCritica(evento.descricao);
}

RecordRow LiveEventosPage::rowFor(const EventoModel& e, qint64 id) {
    RecordRow row;
    row.id = id;
    row.title = e.descricao;
    const QString nome = e.cliente_nome.value_or(QString()).trimmed();
    // Reads like "time | account — client | CID x | Zy". When the client name is missing or blank,
    // the dash part is dropped.
    row.subtitle = formatTimestamp(e.timestamp.value_or(QString())) + QStringLiteral(" | ") + e.codigo_conta +
                   (nome.isEmpty() ? QString() : QStringLiteral(" — ") + nome) + QStringLiteral(" | CID ") +
                   e.codigo_cid + QStringLiteral(" | Z") + e.zona;
    // The tooltip keeps the raw timestamp, while the subtitle shows the formatted one.
    row.markTooltip = e.timestamp.value_or(QString());
    const bool critico = isCritico(e);
    row.leadIcon = critico ? QStringLiteral("warning") : QStringLiteral("notifications");
    row.leadColor = critico ? kVermelho : kAzul;
    return row;
}

void LiveEventosPage::render() {
    const QList<EventoModel>& eventos = services().eventos();
    // QList copies share their buffer until one side changes. The same data pointer and size
    // therefore mean the list already drawn. An empty `m_shown` always redraws.
    if (!m_shown.isEmpty() && eventos.constData() == m_shown.constData() && eventos.size() == m_shown.size())
        return;
    m_shown = eventos;
    // Events carry no id: the same texts make the same row, so a new event slides in at the top and
    // the selection stays where it was.
    QHash<size_t, int> vistos;
    QList<RecordRow> rows;
    rows.reserve(eventos.size());
    for (const EventoModel& e : eventos) {
        // The key mixes all six texts, with missing optionals read as empty strings.
        const size_t chave = qHashMulti(0, e.timestamp.value_or(QString()), e.codigo_conta, e.codigo_cid,
                                        e.zona, e.descricao, e.cliente_nome.value_or(QString()));
        // Identical events count up from 0. Two copies get repeticao 0 and 1, hence different ids,
        // while the first copy keeps its id across redraws.
        const int repeticao = vistos[chave]++;
        rows.append(rowFor(e, qint64(qHashMulti(0, chave, repeticao))));
    }
    m_lista->setRows(std::move(rows));
}

QCoro::Task<> LiveEventosPage::_buscar() {
    // Enter in a field reaches here directly, not through the button, so overlapping searches are
    // stopped here.
    if (m_buscando)
        co_return;
    const ShownGuard shown(this);
    // Filters are read before the await, so edits during the search do not change the request.
    const QString conta = m_conta->text().trimmed();
    const QString fabricante = m_fabricante->text().trimmed();
    const QString texto = m_texto->text().trimmed();
    AppServices& app = services();
    m_buscando = true;
    m_buscar->setBusy(true);
    // The result replaces the shared list, which redraws this screen; a failure says nothing.
    co_await ignoringErrors(app.searchEventos(conta, fabricante, texto));
    if (!shown)
        co_return;
    // The flag and the busy look are cleared only while the page is still shown.
    m_buscando = false;
    m_buscar->setBusy(false);
}

} // namespace korva
