/*
 * Builds the statistics screen, in two parts. The page loads the statistics and the dashboard
 * record through AppServices. A stacked widget then shows a spinner, a failure message or the
 * loaded content. The content widget holds six counter cards and a bar chart with two sets, events
 * and occurrences per day; setDados refills the cards, the category axis, both bar sets and the
 * value axis in one pass. `_load` numbers each load so only the newest one writes `m_estatisticas`
 * and calls render. render picks the stack page from `m_loading` and `m_estatisticas`.
 */
#include "pages/live_estatisticas_page/live_estatisticas_page.h"

#include "app_state/app_services.h"
#include "components/progress_ring.h"
#include "components/ui_helpers.h"
#include "models/payload_values.h"
#include "pages/dashboard_page/counter_card.h"
#include "services/async.h"
#include "shell/theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// Fixed pixel height of the chart view.
constexpr int kAlturaGrafico = 260;
// Target pixel width of each bar, which ajustarLarguraBarras turns into a width fraction relative
// to the category.
constexpr int kLarguraBarra = 12;

// A day's number: 0 when missing or not a number.
double numeroDe(const nlohmann::json& dia, const char* chave) {
    const nlohmann::json& valor = payload::member(dia, chave);
    // A value that is present but not a number, such as a string or null, also reads as 0, so that
    // day gets a bar of height zero.
    return valor.is_number() ? valor.get<double>() : 0.0;
}

// A step of 1, 2 or 5 times a power of ten giving about five grid lines up to `max`.
double passoDoEixo(double max) {
    // The floor of 1 keeps log10 non-negative. With `_maxY`'s minimum of 7, bruto is 1.4, the
    // power is 1 and the step is 2.
    const double bruto = std::max(max / 5.0, 1.0);
    const double potencia = std::pow(10.0, std::floor(std::log10(bruto)));
    for (const double fator : {1.0, 2.0, 5.0}) {
        if (fator * potencia >= bruto)
            return fator * potencia;
    }
    // Reached when bruto exceeds five times the power. For example, max 37 gives bruto 7.4 and
    // power 1; none of 1, 2 or 5 reaches 7.4, so the step is 10.
    return 10.0 * potencia;
}

// The colour square and label of one series, below the chart.
QWidget* legenda(const QColor& cor, const QString& texto, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* quadrado = new QWidget(item);
    quadrado->setFixedSize(14, 14);
    // The square's colour comes from the style sheet, matching the bar set colours chosen in the
    // constructor.
    quadrado->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(cor)));
    layout->addWidget(quadrado);
    layout->addWidget(
        makeLabel(texto, AppTheme::font(TypeStyle::bodySmall), AppTheme::current().primaryText, item));
    return item;
}

} // namespace

EstatisticasConteudo::EstatisticasConteudo(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("estatisticasConteudo"));
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* cards = new QGridLayout;
    cards->setSpacing(12);
    // Places cards in a three-column grid: indices 0–2 fill the first row and 3–5 the second, so
    // the three connection cards that setDados hides together form the second row.
    const auto card = [&](const char* nome, const QString& rotulo, const QColor& cor, int indice) {
        auto* c = new CounterCard(rotulo, cor, false, this);
        c->setObjectName(QLatin1String(nome));
        cards->addWidget(c, indice / 3, indice % 3);
        return c;
    };
    m_abertas = card("estatisticasAbertas", tr("Abertas"), StateColors::red, 0);
    m_espera = card("estatisticasEmEspera", tr("Em espera"), StateColors::orange, 1);
    m_resolvidas = card("estatisticasResolvidasHoje", tr("Resolvidas hoje"), StateColors::green, 2);
    m_online = card("estatisticasOnline", tr("Online"), StateColors::teal, 3);
    m_offline = card("estatisticasOffline", tr("Offline"), StateColors::grey, 4);
    m_armadas = card("estatisticasArmadas", tr("Armadas"), StateColors::blue, 5);
    layout->addLayout(cards);

    layout->addSpacing(8);
    QLabel* titulo = makeLabel(tr("Eventos e ocorrências — últimos 7 dias"),
                               AppTheme::font(TypeStyle::titleMedium, 600), colors.primaryText, this);
    titulo->setObjectName(QStringLiteral("estatisticasTitulo"));
    layout->addWidget(titulo);

    // Two sets in one series draw side by side per category, in append order: events on the left,
    // occurrences on the right.
    m_eventos = new QBarSet(tr("Eventos"), this);
    m_eventos->setColor(StateColors::blue);
    m_eventos->setBorderColor(StateColors::blue);
    m_ocorrencias = new QBarSet(tr("Ocorrências"), this);
    m_ocorrencias->setColor(StateColors::red);
    m_ocorrencias->setBorderColor(StateColors::red);
    m_series = new QBarSeries(this);
    m_series->append(m_eventos);
    m_series->append(m_ocorrencias);

    // Created without a parent; the QChartView built below takes ownership of it.
    m_chart = new QChart;
    m_chart->addSeries(m_series);
    // The chart's own legend is hidden; the two legenda widgets under the chart take its place.
    m_chart->legend()->hide();
    m_chart->setAnimationOptions(QChart::SeriesAnimations);
    m_chart->setAnimationDuration(150);
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundBrush(colors.primaryBackground);
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setMargins(QMargins(0, 8, 0, 0));

    const QFont pequena = AppTheme::font(TypeStyle::bodySmall);
    m_eixoX = new QBarCategoryAxis(m_chart);
    m_eixoX->setLabelsFont(pequena);
    m_eixoX->setLabelsColor(colors.secondaryText);
    m_eixoX->setGridLineVisible(false);
    m_eixoX->setLinePenColor(colors.outlineVariant);
    m_eixoY = new QValueAxis(m_chart);
    m_eixoY->setLabelsFont(pequena);
    m_eixoY->setLabelsColor(colors.secondaryText);
    // "%g" keeps whole-number ticks short, reading 2 or 10 instead of 2.00.
    m_eixoY->setLabelFormat(QStringLiteral("%g"));
    // Dynamic ticks anchored at 0 put grid lines at multiples of the interval that setDados sets
    // from passoDoEixo.
    m_eixoY->setTickType(QValueAxis::TicksDynamic);
    m_eixoY->setTickAnchor(0);
    m_eixoY->setGridLineColor(colors.outlineVariant);
    m_eixoY->setLinePenColor(colors.outlineVariant);
    m_chart->addAxis(m_eixoX, Qt::AlignBottom);
    m_chart->addAxis(m_eixoY, Qt::AlignLeft);
    // The series must already be in the chart and both axes added before it can be attached to
    // them.
    m_series->attachAxis(m_eixoX);
    m_series->attachAxis(m_eixoY);

    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("estatisticasGrafico"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setBackgroundBrush(colors.primaryBackground);
    m_chartView->setFixedHeight(kAlturaGrafico);
    layout->addWidget(m_chartView);
    // The plot area changes on every resize, and the bar fraction depends on its width.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { ajustarLarguraBarras(); });
    // hovered reports true on entering a bar and false on leaving it, with the bar's index in the
    // set.
    connect(m_eventos, &QBarSet::hovered, this,
            [this](bool status, int index) { mostrarDica(m_eventos, tr("Eventos"), status, index); });
    connect(m_ocorrencias, &QBarSet::hovered, this,
            [this](bool status, int index) { mostrarDica(m_ocorrencias, tr("Ocorrências"), status, index); });

    auto* legendas = new QHBoxLayout;
    legendas->setSpacing(16);
    legendas->addStretch(1);
    QWidget* eventos = legenda(StateColors::blue, tr("Eventos"), this);
    eventos->setObjectName(QStringLiteral("estatisticasLegendaEventos"));
    legendas->addWidget(eventos);
    QWidget* ocorrencias = legenda(StateColors::red, tr("Ocorrências"), this);
    ocorrencias->setObjectName(QStringLiteral("estatisticasLegendaOcorrencias"));
    legendas->addWidget(ocorrencias);
    legendas->addStretch(1);
    layout->addLayout(legendas);
    layout->addStretch(1);

    // Starts in the state setDados gives for an empty model and no dashboard: connection cards
    // hidden, chart with no categories.
    setDados(EstatisticasModel(), std::nullopt);
}

double EstatisticasConteudo::_maxY(const nlohmann::json& eventosPorDia) {
    // The floor of 5 keeps a week of zeros from collapsing the axis. A week whose highest value is
    // 12 gives 14; an empty or non-array list gives 7.
    double max = 5;
    if (eventosPorDia.is_array()) {
        for (const nlohmann::json& dia : eventosPorDia) {
            for (const char* chave : {"eventos", "ocorrencias"}) {
                const nlohmann::json& valor = payload::member(dia, chave);
                if (valor.is_number())
                    max = std::max(max, valor.get<double>());
            }
        }
    }
    // The headroom of 2 keeps the tallest bar below the top grid line.
    return max + 2;
}

QString EstatisticasConteudo::rotuloDia(const QString& dia) {
    // Text shorter than five characters is kept whole. Exactly five characters gives an empty
    // label.
    return dia.size() >= 5 ? dia.mid(5) : dia;
}

// Must be called with all cards and axes built. The constructor calls it once, and the page calls
// it on each render with loaded data.
void EstatisticasConteudo::setDados(const EstatisticasModel& estatisticas,
                                    const std::optional<DashboardModel>& dashboard) {
    m_abertas->setValue(QString::number(estatisticas.ocorrencias_abertas));
    m_espera->setValue(QString::number(estatisticas.ocorrencias_espera));
    m_resolvidas->setValue(QString::number(estatisticas.ocorrencias_resolvidas_hoje));
    // Visibility follows the dashboard's presence. Values are written only when it is present, so
    // hidden cards keep their previous text.
    for (CounterCard* c : {m_online, m_offline, m_armadas})
        c->setVisible(dashboard.has_value());
    if (dashboard) {
        m_online->setValue(QString::number(dashboard->online));
        m_offline->setValue(QString::number(dashboard->offline));
        m_armadas->setValue(QString::number(dashboard->armadas));
    }

    QList<qreal> eventos, ocorrencias;
    QStringList categorias;
    m_rotulos.clear();
    m_dias.clear();
    for (const nlohmann::json& dia : estatisticas.eventos_por_dia) {
        const QString texto = payload::textForm(payload::member(dia, "dia"));
        // `m_dias` keeps the full day text for tooltips; `m_rotulos` keeps the shortened label
        // shown on the axis.
        m_dias.append(texto);
        m_rotulos.append(rotuloDia(texto));
        // The axis drops repeated categories: invisible marks keep equal labels apart. Qt Charts
        // draws axis labels as HTML: the server's text is escaped.
        QString categoria = m_rotulos.last().toHtmlEscaped();
        // Two days both labelled "03-05" give "03-05" and "03-05" followed by one zero-width
        // space. A third such day gets two.
        while (categorias.contains(categoria))
            categoria.append(QChar(0x200B));
        categorias.append(categoria);
        eventos.append(numeroDe(dia, "eventos"));
        ocorrencias.append(numeroDe(dia, "ocorrencias"));
    }
    // The category list is cleared before appending, so stale days from the previous call do not
    // remain.
    m_eixoX->clear();
    m_eixoX->append(categorias);
    // The range is set only when there are days, since first() and last() need a non-empty list.
    if (!eventos.isEmpty())
        m_eixoX->setRange(categorias.first(), categorias.last());
    // Every old value is removed before appending, so each set has exactly one value per category.
    m_eventos->remove(0, m_eventos->count());
    m_eventos->append(eventos);
    m_ocorrencias->remove(0, m_ocorrencias->count());
    m_ocorrencias->append(ocorrencias);
    // Computed from the raw JSON with the same number rules as numeroDe, so the axis top matches
    // the tallest bar.
    const double max = _maxY(estatisticas.eventos_por_dia);
    m_eixoY->setRange(0, max);
    m_eixoY->setTickInterval(passoDoEixo(max));
    // Also called here because the day count can change without the plot area changing.
    ajustarLarguraBarras();
}

void EstatisticasConteudo::ajustarLarguraBarras() {
    // Qt sizes a group relative to its category; two bars of fixed width make the group.
    const qsizetype grupos = m_eventos->count();
    const qreal largura = m_chart->plotArea().width();
    // Zero groups would divide by zero, and the plot width is zero before the first layout.
    if (grupos == 0 || largura <= 0)
        return;
    // A plot 600 px wide with 7 groups gives categories of about 85.7 px. Then 24 / 85.7 ≈ 0.28,
    // so each bar is about 12 px. Categories narrower than 24 px cap the fraction at 1.
    m_series->setBarWidth(std::min(1.0, 2.0 * kLarguraBarra / (largura / qreal(grupos))));
}

void EstatisticasConteudo::mostrarDica(QBarSet* set, const QString& serie, bool status, int index) {
    // Leaving a bar (status false) or an index outside the days hides any tooltip shown.
    if (!status || index < 0 || index >= m_dias.size()) {
        QToolTip::hideText();
        return;
    }
    // The tip shows the full day text, then a second line such as "Eventos: 4", read from the
    // hovered set at that index.
    QToolTip::showText(QCursor::pos(),
                       plainToolTip(m_dias.at(index) + QLatin1Char('\n') + serie + QStringLiteral(": ") +
                                    QString::number(set->at(index))),
                       m_chartView);
}

LiveEstatisticasPage::LiveEstatisticasPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveEstatisticasPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(tr("Estatísticas"));
    // The top-bar refresh action calls refresh.
    addRefreshAction(QStringLiteral("estatisticasRefresh"));

    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(body());
    bodyLayout->addWidget(m_stack);

    // The stack pages are, in order: spinner, failure message, scrolling content. render switches
    // between them.
    m_carregando = centred(new ProgressRing(40), m_stack);
    m_carregando->setObjectName(QStringLiteral("estatisticasCarregando"));
    m_stack->addWidget(m_carregando);

    QLabel* falha = makeLabel(tr("Falha ao carregar estatísticas."), AppTheme::font(TypeStyle::bodyMedium),
                              colors.secondaryText, nullptr);
    falha->setObjectName(QStringLiteral("estatisticasFalhaTexto"));
    m_falha = centred(falha, m_stack);
    m_falha->setObjectName(QStringLiteral("estatisticasFalha"));
    m_stack->addWidget(m_falha);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("estatisticasScroll"));
    QVBoxLayout* coluna = scrollingColumn(scroll, 960);
    // The content widget is parented to the scrolling column's widget, so the scroll area owns it.
    m_conteudo = new EstatisticasConteudo(coluna->parentWidget());
    coluna->addWidget(m_conteudo);
    m_rolagem = scroll;
    m_stack->addWidget(m_rolagem);

    // `m_loading` starts true, so this first render shows the spinner before any data exists.
    render();
    refresh();
}

LiveEstatisticasPage::~LiveEstatisticasPage() = default;

void LiveEstatisticasPage::refresh() {
    // detach starts `_load` without waiting for it to finish.
    detach(_load(), "statistics: load");
}

QCoro::Task<> LiveEstatisticasPage::_load() {
    // shown is checked after each await. Once false, the coroutine returns without touching
    // widgets or fields.
    const ShownGuard shown(this);
    // Each load takes a new number. If refresh runs twice, the first load gets 1 and the second 2;
    // when the first finishes, `m_geracao` is 2, so its result is dropped.
    const int geracao = ++m_geracao;
    AppServices& app = services();
    // The spinner appears at once, even when content was already shown.
    m_loading = true;
    render();
    // Stays empty on any failure, which makes render show the failure page.
    std::optional<EstatisticasModel> estatisticas;
    try {
        EstatisticasModel lidas = co_await app.fetchEstatisticas();
        if (!shown)
            co_return;
        // The dashboard is fetched only after the statistics arrive, one request after the other.
        DashboardModel dashboard = co_await app.fetchDashboard();
        if (!shown)
            co_return;
        estatisticas = std::move(lidas);
        // An older load may end later, but its dashboard is still a dashboard.
        m_dashboard = std::move(dashboard);
    } catch (const std::exception&) {
        // Either request failing reads as "no statistics"; the screen says so itself.
    }
    // Checked after the try block too, because a failed request also reaches this point.
    if (!shown || geracao != m_geracao)
        co_return;
    // A failed newest load replaces earlier statistics with nothing, so the failure page takes the
    // content's place.
    m_estatisticas = std::move(estatisticas);
    m_loading = false;
    render();
}

void LiveEstatisticasPage::render() {
    // Loading wins over everything else; missing statistics come second. The content is filled
    // only when both checks pass.
    if (m_loading) {
        m_stack->setCurrentWidget(m_carregando);
        return;
    }
    if (!m_estatisticas) {
        m_stack->setCurrentWidget(m_falha);
        return;
    }
    // `m_dashboard` stays empty until a load gets that far, and the connection cards stay hidden
    // until then.
    m_conteudo->setDados(*m_estatisticas, m_dashboard);
    m_stack->setCurrentWidget(m_rolagem);
}

} // namespace korva
