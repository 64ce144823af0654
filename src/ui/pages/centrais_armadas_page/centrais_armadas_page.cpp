/*
 * Lists the clients whose panel status fits one of three segments, chosen with an exclusive button
 * group. Choosing a segment sets m_segmento, retitles the top bar and starts a load. _load marks
 * the page as loading, fetches for that segment, and keeps the result only while it is the newest
 * load and the page is still shown. render is the one place that turns this state into widgets:
 * the segment checks and icons, the empty text, and whether the stack shows the ring or the list.
 * It also carries list focus across the loading swap.
 */
#include "pages/centrais_armadas_page/centrais_armadas_page.h"

#include "app_state/app_services.h"
#include "components/progress_ring.h"
#include "components/record_list_view.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace korva {

namespace {

const QString kArmado = QStringLiteral("armado");
const QString kDesarmado = QStringLiteral("desarmado");
const QString kTodas = QStringLiteral("todas");

// A segment that Enter selects as well as Space, like every focusable control of the console.
class SegmentButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Auto-repeat is ignored, so holding Enter clicks only once. Other keys, Space included,
        // keep QPushButton's handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

CentraisArmadasPage::CentraisArmadasPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("CentraisArmadasPage"));
    // m_segmento still holds its default "armado" here, so the first title is "Centrais Armadas".
    setupFrame(tituloDe(m_segmento));
    addRefreshAction(QStringLiteral("centraisRefresh"));

    QVBoxLayout* layout = centredColumn();
    // The segments and the stack below are parented to the widget that owns this column layout.
    QWidget* column = layout->parentWidget();

    // The segmented control: outlined segments side by side, the chosen one filled with a check.
    auto* segmentos = new QWidget(column);
    segmentos->setObjectName(QStringLiteral("centraisSegmentos"));
    segmentos->setStyleSheet(segmentedControlStyle());
    auto* segmentosLayout = new QHBoxLayout(segmentos);
    segmentosLayout->setContentsMargins(0, 0, 0, 0);
    segmentosLayout->setSpacing(0);
    m_segmentos = new QButtonGroup(this);
    // Being exclusive, checking one segment unchecks the others. render still sets every check
    // explicitly from m_segmento.
    m_segmentos->setExclusive(true);
    const QList<QPair<QString, QString>> opcoes = {
        {kArmado, tr("Armadas")}, {kDesarmado, tr("Desarmadas")}, {kTodas, tr("Todas")}};
    for (qsizetype i = 0; i < opcoes.size(); ++i) {
        const auto& [chave, texto] = opcoes.at(i);
        auto* botao = new SegmentButton(texto, segmentos);
        botao->setObjectName(QStringLiteral("centraisSegmento_") + chave);
        // With the three options, i = 0, 1 and 2 give "first", "middle" and "last".
        botao->setProperty("segment", i == 0                   ? QStringLiteral("first")
                                      : i == opcoes.size() - 1 ? QStringLiteral("last")
                                                               : QStringLiteral("middle"));
        // The click handler reads this key, not the translated text, so the label can change with
        // the language.
        botao->setProperty("key", chave);
        botao->setCheckable(true);
        botao->setChecked(chave == m_segmento);
        botao->setCursor(Qt::PointingHandCursor);
        botao->setIconSize(QSize(18, 18));
        m_segmentos->addButton(botao);
        segmentosLayout->addWidget(botao, 1);
    }
    connect(m_segmentos, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* botao) { escolher(botao->property("key").toString()); });
    layout->addWidget(segmentos);

    m_stack = new QStackedWidget(column);
    m_carregando = centred(new ProgressRing(40), m_stack);
    m_carregando->setObjectName(QStringLiteral("centraisCarregando"));
    m_stack->addWidget(m_carregando);
    m_lista = new RecordListView(m_stack);
    m_lista->setObjectName(QStringLiteral("centraisLista"));
    m_stack->addWidget(m_lista);
    layout->addWidget(m_stack, 1);

    // m_loading starts true, so this first render sets the checks and shows the ring before
    // refresh starts the load.
    render();
    refresh();
    // This needs a checked button. The default "armado" matches the first key, so checkedButton is
    // not null.
    m_segmentos->checkedButton()->setFocus();
}

CentraisArmadasPage::~CentraisArmadasPage() = default;

QString CentraisArmadasPage::tituloDe(const QString& segmento) {
    if (segmento == kDesarmado)
        return tr("Centrais Desarmadas");
    if (segmento == kTodas)
        return tr("Centrais — Todas");
    return tr("Centrais Armadas");
}

QString CentraisArmadasPage::vazioDe(const QString& segmento) {
    if (segmento == kDesarmado)
        return tr("Nenhuma central desarmada com status conhecido.");
    if (segmento == kTodas)
        return tr("Nenhuma central com status de arme conhecido.");
    return tr("Nenhuma central armada.");
}

QString CentraisArmadasPage::_labelStatus(const std::optional<QString>& status) {
    // Only the first character is upper-cased. For example, "armado" becomes "Armado".
    if (!status || status->isEmpty())
        return QStringLiteral("—");
    return status->left(1).toUpper() + status->mid(1);
}

RecordRow CentraisArmadasPage::rowFor(const ClienteModel& c) {
    RecordRow row;
    row.id = c.id;
    row.title = c.codigo_conta + QStringLiteral(" — ") + c.nome;
    const QString label = _labelStatus(c.status_alarme);
    row.subtitle = QStringLiteral("Part. ") + c.particao + QStringLiteral(" | ") + label;
    // An absent status becomes an empty string, which falls to the grey help icon. So does any
    // value that is not exactly "armado" or "desarmado", for example "Armado".
    const QString status = c.status_alarme.value_or(QString());
    if (status == kArmado) {
        row.leadIcon = QStringLiteral("lock");
        row.leadColor = StateColors::green;
    } else if (status == kDesarmado) {
        row.leadIcon = QStringLiteral("lock_open");
        row.leadColor = StateColors::orange;
    } else {
        row.leadIcon = QStringLiteral("help_outline");
        row.leadColor = StateColors::grey;
    }
    // The tooltip repeats the capitalised label from the subtitle.
    row.markTooltip = label;
    return row;
}

void CentraisArmadasPage::refresh() {
    detach(_load(), "armed panels: load");
}

void CentraisArmadasPage::escolher(const QString& segmento) {
    // Choosing the current segment again does nothing, so no duplicate load starts.
    if (segmento == m_segmento)
        return;
    m_segmento = segmento;
    topBar()->setTitle(tituloDe(m_segmento));
    refresh();
}

QCoro::Task<> CentraisArmadasPage::_load() {
    const ShownGuard shown(this);
    // Suppose loads 1 and 2 are both in flight. When load 1 returns, m_geracao is 2, so it returns
    // without touching the page.
    const int geracao = ++m_geracao;
    // The segment is copied before the await, so the fetch uses the segment chosen when the load
    // began.
    const QString segmento = m_segmento;
    AppServices& app = services();
    m_loading = true;
    render();
    QList<ClienteModel> centrais;
    try {
        centrais = co_await app.fetchCentraisArmadas(segmento);
    } catch (const std::exception&) {
        // A failure reads as an empty list: the segment's own "none" text, nothing else.
    }
    // When the generation test fails, m_loading is left as it is; the newer load sets it false
    // when it finishes.
    if (!shown || geracao != m_geracao)
        co_return;
    // A failed fetch arrives here as an empty list and shows the segment's empty text.
    m_centrais = centrais;
    m_loading = false;
    render();
}

void CentraisArmadasPage::render() {
    const AppColors& colors = AppTheme::current();
    for (QAbstractButton* botao : m_segmentos->buttons()) {
        const bool escolhido = botao->property("key").toString() == m_segmento;
        // Only the chosen segment gets the check icon, tinted for the filled background. The
        // others get an empty icon, which clears any earlier check.
        botao->setChecked(escolhido);
        botao->setIcon(escolhido ? Icons::icon(QStringLiteral("check"), colors.onPrimaryContainer, 18)
                                 : QIcon());
    }
    m_lista->setEmptyText(vazioDe(m_segmento));
    if (m_loading) {
        // The list hides while loading: its keyboard focus comes back with it.
        m_focoNaLista = m_focoNaLista || m_lista->hasFocus();
        m_stack->setCurrentWidget(m_carregando);
        return;
    }
    QList<RecordRow> rows;
    rows.reserve(m_centrais.size());
    for (const ClienteModel& c : std::as_const(m_centrais))
        rows.append(rowFor(c));
    m_lista->setRows(std::move(rows));
    m_stack->setCurrentWidget(m_lista);
    // exchange reads and clears the flag in one step, so focus returns to the list only once after
    // each loading swap.
    if (std::exchange(m_focoNaLista, false))
        m_lista->setFocus();
}

} // namespace korva
