/*
 * Builds the reports form and turns its choices into report requests that are saved to a file,
 * copied as text, or shown as a TMA preview. The page state lives in the chosen kind, format,
 * dates, busy flag, generation counter and last TMA answer; each handler changes that state and
 * then calls render(), which redraws checks, visibility and enabled buttons from it. Exports and
 * previews are coroutines that share one generation counter: each run takes a new number, and
 * after every wait it drops its result if the page was hidden or the number moved on. Cancelling
 * only moves the counter, so the late answer lands nowhere.
 */
#include "pages/relatorios_page/relatorios_page.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/dialog_wait.h"
#include "components/select_field.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "models/fabricantes.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "services/async.h"
#include "services/saved_files.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace korva {

namespace {

// These keys serve both as each segment button's "key" property and as the tipo and formato values
// sent in the request.
const QString kOcorrencias = QStringLiteral("ocorrencias");
const QString kEventos = QStringLiteral("eventos");
const QString kTma = QStringLiteral("tma");
const QString kCsv = QStringLiteral("csv");
const QString kJson = QStringLiteral("json");
const QString kPdf = QStringLiteral("pdf");

// Replaces the file and reaches the disk before returning; raises what the operator reads.
void writeFile(const QString& path, const QByteArray& bytes) {
    // Any failed open, short write or failed commit throws; until commit succeeds QSaveFile leaves
    // the existing file as it was, and the file is marked as downloaded only after a full commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw KorvaError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString());
    markAsDownloaded(path);
}

// Everything but "pdf" and "json" maps to "csv", an empty or unknown format included, so a file
// name always gets one of the three extensions.
QString extensionOf(const QString& formato) {
    return formato == kPdf ? kPdf : formato == kJson ? kJson : kCsv;
}

// Blank or whitespace-only text gives none, so that filter is left out of the request; "  0049 "
// becomes "0049".
std::optional<QString> trimmedOrNone(const TextField* field) {
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> valueOrNone(const SelectField* field) {
    const QString value = field->value().toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// A missing or null key shows an em dash; a string is shown without quotes, any other value as its
// JSON text, so 42 shows "42".
QString figure(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QStringLiteral("—");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Only numeric values count; missing, null or string values give 0, so the card reads "0
// resolvidas" rather than failing.
qint64 count(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<qint64>() : 0;
}

// The preview's answer; anything but a JSON object is a decoding error.
nlohmann::json decodeObject(const QString& text) {
    // Parser errors come back as DecodeError with the parser's message; a valid array or scalar is
    // rejected below too.
    nlohmann::json decoded;
    try {
        decoded = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw DecodeError(QString::fromUtf8(e.what()));
    }
    if (!decoded.is_object())
        throw DecodeError(QStringLiteral("A resposta não é um objeto JSON."));
    return decoded;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return makeLabel(text, AppTheme::font(TypeStyle::titleMedium), AppTheme::current().primaryText, parent);
}

// Qt does not reapply stylesheet rules when a dynamic property changes, so the widget is
// unpolished and polished again for the "segment" selectors to take effect.
void restyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Outlined segments side by side, the chosen one filled (as on the armed panels screen).
QWidget* segmented(QButtonGroup* group, const QList<QPair<QString, QString>>& entries, const QString& prefix,
                   QWidget* parent) {
    // Each button's object name is the prefix plus its key, and its "key" property is what the
    // click handlers and render() read; the exclusive group keeps at most one checked, and stretch
    // 1 gives equal widths.
    auto* box = new QWidget(parent);
    box->setStyleSheet(segmentedControlStyle());
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group->setExclusive(true);
    for (const auto& [key, label] : entries) {
        auto* button = new QPushButton(label, box);
        button->setObjectName(prefix + key);
        button->setProperty("key", key);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        row->addWidget(button, 1);
    }
    return box;
}

// Marks the visible segments first / middle / last, so the rounded ends follow hidden ones.
void placeSegments(QButtonGroup* group) {
    // With CSV hidden under TMA, the format row has JSON marked "first" and PDF "last"; a single
    // visible button is only "first".
    QList<QAbstractButton*> visible;
    for (QAbstractButton* b : group->buttons()) {
        if (!b->isHidden())
            visible.append(b);
    }
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const QString segment = i == 0                    ? QStringLiteral("first")
                                : i == visible.size() - 1 ? QStringLiteral("last")
                                                          : QStringLiteral("middle");
        // Restyling only on a change keeps repeated render() calls from repolishing every button.
        if (visible.at(i)->property("segment").toString() != segment) {
            visible.at(i)->setProperty("segment", segment);
            restyle(visible.at(i));
        }
    }
}

} // namespace

// The file dialogs service may be absent; _export checks for it before saving.
RelatoriosPage::RelatoriosPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent)
    , m_fileDialogs(context.services.fileDialogs()) {
    setObjectName(QStringLiteral("RelatoriosPage"));
    setupFrame(tr("Relatórios"));
    const AppColors& colors = AppTheme::current();

    // The form is taller than small windows.
    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("relatoriosScroll"));
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(scroll);
    QVBoxLayout* layout = scrollingColumn(scroll, 720);
    QWidget* column = layout->parentWidget();
    layout->setSpacing(12);

    layout->addWidget(heading(tr("Tipo de relatório"), column));
    // No button is checked here; render() checks the one whose key matches m_kind.
    m_kinds = new QButtonGroup(this);
    layout->addWidget(
        segmented(m_kinds, {{kOcorrencias, tr("Ocorrências")}, {kEventos, tr("Eventos")}, {kTma, tr("TMA")}},
                  QStringLiteral("relatoriosTipo_"), column));
    connect(m_kinds, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { chooseKind(b->property("key").toString()); });

    layout->addWidget(heading(tr("Formato"), column));
    m_formatos = new QButtonGroup(this);
    layout->addWidget(segmented(m_formatos, {{kCsv, tr("CSV")}, {kJson, tr("JSON")}, {kPdf, tr("PDF")}},
                                QStringLiteral("relatoriosFormato_"), column));
    connect(m_formatos, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { chooseFormato(b->property("key").toString()); });

    layout->addWidget(heading(tr("Filtros"), column));
    auto* datas = new QHBoxLayout;
    datas->setSpacing(12);
    // Each date button starts its own detached _pickDate run; inicio says whether it sets the
    // start date or the end date.
    const auto dateButton = [&](const QString& name, bool inicio) {
        auto* button = new QPushButton(column);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("tonal"));
        button->setIcon(Icons::icon(QStringLiteral("event"), colors.primaryText, 18));
        button->setMinimumHeight(44);
        connect(button, &QPushButton::clicked, this,
                [this, inicio] { detach(_pickDate(inicio), "reports: pick date"); });
        datas->addWidget(button, 1);
        return button;
    };
    m_deButton = dateButton(QStringLiteral("relatoriosDataInicial"), true);
    m_ateButton = dateButton(QStringLiteral("relatoriosDataFinal"), false);
    layout->addLayout(datas);

    m_conta = new TextField(tr("Código da conta"), column);
    m_conta->lineEdit()->setObjectName(QStringLiteral("relatoriosConta"));
    m_conta->setHint(tr("Ex.: 0049"));
    layout->addWidget(m_conta);

    m_limite = new TextField(tr("Limite de registros"), column);
    m_limite->lineEdit()->setObjectName(QStringLiteral("relatoriosLimite"));
    // 500 is also the fallback _buildParams uses when this text does not parse as a number.
    m_limite->lineEdit()->setText(QStringLiteral("500"));
    m_limite->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(m_limite);

    auto* listas = new QHBoxLayout;
    listas->setSpacing(12);
    m_status = new SelectField(tr("Status"), column);
    m_status->comboBox()->setObjectName(QStringLiteral("relatoriosStatus"));
    m_status->setEntries({{tr("Todos"), QString()},
                          {tr("Aberta"), QStringLiteral("aberta")},
                          {tr("Em espera"), QStringLiteral("em_espera")},
                          {tr("Resolvida"), QStringLiteral("resolvida")},
                          {tr("Cancelada"), QStringLiteral("cancelada")}});
    m_tipo = new SelectField(tr("Tipo de ocorrência"), column);
    m_tipo->comboBox()->setObjectName(QStringLiteral("relatoriosTipoOcorrencia"));
    m_tipo->setEntries({{tr("Todos"), QString()},
                        {tr("Disparo"), QStringLiteral("disparo")},
                        {tr("Desconexão"), QStringLiteral("desconexao")},
                        {tr("Pânico"), QStringLiteral("panico")},
                        {tr("Incêndio"), QStringLiteral("incendio")}});
    m_fabricante = new SelectField(tr("Fabricante"), column);
    m_fabricante->comboBox()->setObjectName(QStringLiteral("relatoriosFabricante"));
    // The manufacturers the console knows, from their one table.
    QList<QPair<QString, QVariant>> fabricantes{{tr("Todos"), QString()}};
    for (const Fabricantes::Entry& entry : Fabricantes::entries())
        fabricantes.append({entry.label, entry.key});
    m_fabricante->setEntries(fabricantes);
    m_cid = new TextField(tr("Código CID"), column);
    m_cid->lineEdit()->setObjectName(QStringLiteral("relatoriosCid"));
    m_cid->setHint(tr("Ex.: 130"));
    for (SelectField* s : {m_status, m_tipo, m_fabricante})
        s->select(QString());
    // The four filters share one row; render() shows status and type for every kind but eventos,
    // and manufacturer and CID only for eventos.
    listas->addWidget(m_status, 1);
    listas->addWidget(m_tipo, 1);
    listas->addWidget(m_fabricante, 1);
    listas->addWidget(m_cid, 1);
    layout->addLayout(listas);

    m_limpar = new QPushButton(tr("Limpar filtros"), column);
    m_limpar->setObjectName(QStringLiteral("relatoriosLimpar"));
    m_limpar->setProperty("variant", QStringLiteral("text"));
    connect(m_limpar, &QPushButton::clicked, this, &RelatoriosPage::_limparFiltros);
    layout->addWidget(m_limpar, 0, Qt::AlignLeft);

    m_visualizar = new BusyButton(tr("Visualizar métricas TMA"), QStringLiteral("tonal"), column);
    m_visualizar->setObjectName(QStringLiteral("relatoriosVisualizarTma"));
    m_visualizar->setLeadingIcon(QStringLiteral("insights"));
    m_visualizar->setMinimumHeight(44);
    connect(m_visualizar, &QPushButton::clicked, this,
            [this] { detach(_carregarTmaPreview(), "reports: TMA preview"); });
    layout->addWidget(m_visualizar);

    // The preview's contents are torn down and rebuilt by renderPreview on every render().
    m_preview = new QWidget(column);
    m_preview->setObjectName(QStringLiteral("relatoriosTmaPreview"));
    m_previewLayout = new QVBoxLayout(m_preview);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);

    m_progresso = new QWidget(column);
    m_progresso->setObjectName(QStringLiteral("relatoriosProgresso"));
    auto* progressoLayout = new QHBoxLayout(m_progresso);
    progressoLayout->setContentsMargins(0, 0, 0, 0);
    m_progressBar = new QProgressBar(m_progresso);
    // A range of 0 to 0 makes the bar an endless busy indicator rather than a percentage.
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(4);
    progressoLayout->addWidget(m_progressBar, 1);
    m_cancelar = new QPushButton(tr("Cancelar"), m_progresso);
    m_cancelar->setObjectName(QStringLiteral("relatoriosCancelar"));
    m_cancelar->setProperty("variant", QStringLiteral("text"));
    connect(m_cancelar, &QPushButton::clicked, this, &RelatoriosPage::cancelar);
    progressoLayout->addWidget(m_cancelar);
    layout->addWidget(m_progresso);

    m_exportar = new BusyButton(tr("Exportar e salvar arquivo"), QStringLiteral("filled"), column);
    m_exportar->setObjectName(QStringLiteral("relatoriosExportar"));
    m_exportar->setLeadingIcon(QStringLiteral("save"));
    m_exportar->setMinimumHeight(48);
    // true saves to a file through the dialogs; false copies the text to the clipboard.
    connect(m_exportar, &QPushButton::clicked, this, [this] { detach(_export(true), "reports: export"); });
    layout->addWidget(m_exportar);

    m_copiar = new BusyButton(tr("Copiar para área de transferência"), QStringLiteral("tonal"), column);
    m_copiar->setObjectName(QStringLiteral("relatoriosCopiar"));
    m_copiar->setMinimumHeight(44);
    connect(m_copiar, &QPushButton::clicked, this, [this] { detach(_export(false), "reports: copy"); });
    layout->addWidget(m_copiar);
    layout->addStretch(1);

    // The first render() sets checks, hidden segments and field visibility from the starting
    // state.
    render();
}

RelatoriosPage::~RelatoriosPage() = default;

// Kind "eventos" with format "pdf" gives "relatorio_eventos_<yyyy-MM-dd>.pdf"; an unknown format
// gets ".csv" through extensionOf.
QString RelatoriosPage::suggestedFileName(const QString& kind, const QString& formato, const QDate& today) {
    return QStringLiteral("relatorio_") + kind + QLatin1Char('_') +
           today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') + extensionOf(formato);
}

// Dates go out in ISO form; no date stays none, so that bound is left out of the request.
std::optional<QString> RelatoriosPage::_fmtDate(const std::optional<QDate>& date) {
    if (!date)
        return std::nullopt;
    return date->toString(QStringLiteral("yyyy-MM-dd"));
}

// The old TMA answer belongs to the earlier choice and is dropped; TMA has no CSV, so eventos with
// CSV becomes TMA with JSON, and render() hides the CSV segment.
void RelatoriosPage::chooseKind(const QString& kind) {
    m_kind = kind;
    m_tma.reset();
    if (kind == kTma && m_formato == kCsv)
        m_formato = kJson;
    render();
}

// CSV needs no check here because render() hides its button while TMA is chosen.
void RelatoriosPage::chooseFormato(const QString& formato) {
    m_formato = formato;
    render();
}

RelatorioParams RelatoriosPage::_buildParams() const {
    RelatorioParams p;
    p.tipo = m_kind;
    p.formato = m_formato;
    bool ok = false;
    // Empty or non-numeric text falls back to 500; any parsed number, such as 20000, is sent as it
    // stands.
    const int limit = m_limite->text().trimmed().toInt(&ok);
    p.limit = ok ? limit : 500;
    p.de = _fmtDate(m_de);
    p.ate = _fmtDate(m_ate);
    p.codigo_conta = trimmedOrNone(m_conta);
    p.status = valueOrNone(m_status);
    p.tipo_ocorrencia = valueOrNone(m_tipo);
    p.fabricante = valueOrNone(m_fabricante);
    p.codigo_cid = trimmedOrNone(m_cid);
    return p;
}

// Kind, format and record limit stay; the dates, lists, account and CID go back to empty, and any
// TMA preview is dropped.
void RelatoriosPage::_limparFiltros() {
    m_de.reset();
    m_ate.reset();
    for (SelectField* s : {m_status, m_tipo, m_fabricante})
        s->select(QString());
    m_conta->lineEdit()->clear();
    m_cid->lineEdit()->clear();
    m_tma.reset();
    render();
}

// Every busy change redraws, which disables the action buttons and shows the progress row while a
// request runs.
void RelatoriosPage::setBusy(bool busy) {
    m_busy = busy;
    render();
}

void RelatoriosPage::cancelar() {
    // The request runs on; its answer belongs to an older generation and is dropped.
    ++m_generation;
    // Clearing busy at once lets a new request start; the abandoned run sees another generation
    // and leaves the busy flag alone.
    setBusy(false);
}

void RelatoriosPage::render() {
    for (QAbstractButton* b : m_kinds->buttons())
        b->setChecked(b->property("key").toString() == m_kind);
    for (QAbstractButton* b : m_formatos->buttons()) {
        const QString key = b->property("key").toString();
        // TMA reports have no CSV, so its segment is hidden rather than disabled.
        b->setHidden(key == kCsv && m_kind == kTma);
        b->setChecked(key == m_formato);
    }
    // Segment ends are placed after hiding, so the rounded corners follow what is left visible.
    placeSegments(m_kinds);
    placeSegments(m_formatos);

    m_deButton->setText(m_de ? *_fmtDate(m_de) : tr("Data inicial"));
    m_ateButton->setText(m_ate ? *_fmtDate(m_ate) : tr("Data final"));
    const bool eventos = m_kind == kEventos;
    // Only the helper text differs by kind; the typed limit is not changed.
    m_limite->setHelperText(eventos ? tr("Máx. 10000") : tr("Máx. 5000"));
    m_status->setVisible(!eventos);
    m_tipo->setVisible(!eventos);
    m_fabricante->setVisible(eventos);
    m_cid->setVisible(eventos);

    m_visualizar->setVisible(m_kind == kTma);
    m_visualizar->setEnabled(!m_busy);
    m_progresso->setVisible(m_busy);
    m_exportar->setEnabled(!m_busy);
    // PDF bytes cannot go to the clipboard as text, so the copy button is hidden for PDF.
    m_copiar->setVisible(m_formato != kPdf);
    m_copiar->setEnabled(!m_busy);
    renderPreview();
}

void RelatoriosPage::renderPreview() {
    // Deletes every widget, including those in the nested cards row, before building the preview
    // again; without the inner loop the cards of each earlier render would remain.
    while (QLayoutItem* item = m_previewLayout->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // The preview shows only for the TMA kind with a decoded answer at hand.
    const bool show = m_kind == kTma && m_tma;
    m_preview->setVisible(show);
    if (!show)
        return;
    const nlohmann::json& tma = *m_tma;
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // Missing figures show a dash and missing counts 0 instead of stopping the preview.
    cards->addWidget(_tmaCard(tr("TMA atendimento"), figure(tma, "tma_atendimento_formatado"),
                              QString::number(count(tma, "com_atendimento")) + tr(" com registro")));
    cards->addWidget(_tmaCard(tr("TMA resolução"), figure(tma, "tma_resolucao_formatado"),
                              QString::number(count(tma, "resolvidas")) + tr(" resolvidas")));
    m_previewLayout->addLayout(cards);
    QLabel* total = makeLabel(
        tr("Total no período: ") + QString::number(count(tma, "total_ocorrencias")) + tr(" ocorrências"),
        AppTheme::font(TypeStyle::bodyMedium), AppTheme::current().primaryText, m_preview);
    total->setObjectName(QStringLiteral("relatoriosTmaTotal"));
    m_previewLayout->addWidget(total);
}

QWidget* RelatoriosPage::_tmaCard(const QString& titulo, const QString& valor, const QString& detalhe) {
    const AppColors& colors = AppTheme::current();
    auto* card = new QFrame(m_preview);
    card->setObjectName(QStringLiteral("relatoriosTmaCard"));
    // The selector names the card's object, so the border and background stay off its child
    // labels.
    card->setStyleSheet(
        QStringLiteral("QFrame#relatoriosTmaCard { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(AppTheme::css(colors.secondaryBackground), AppTheme::css(colors.outlineVariant)));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(4);
    l->addWidget(makeLabel(titulo, AppTheme::font(TypeStyle::labelMedium), colors.secondaryText, card));
    QLabel* value = makeLabel(valor, AppTheme::font(TypeStyle::titleLarge, 700), colors.primaryText, card);
    value->setObjectName(QStringLiteral("relatoriosTmaValor"));
    l->addWidget(value);
    QLabel* detail = makeLabel(detalhe, AppTheme::font(TypeStyle::labelSmall), colors.secondaryText, card);
    detail->setObjectName(QStringLiteral("relatoriosTmaDetalhe"));
    l->addWidget(detail);
    return card;
}

QCoro::Task<> RelatoriosPage::_pickDate(bool inicio) {
    // shown is tested after the wait; when it reads false the coroutine returns without touching
    // the page.
    const ShownGuard shown(this);
    const QDateTime now = context().clock.now();
    auto* dialog = new QDialog(&context().window);
    dialog->setObjectName(QStringLiteral("relatoriosDataDialog"));
    dialog->setWindowTitle(inicio ? tr("Data inicial") : tr("Data final"));
    auto* l = new QVBoxLayout(dialog);
    auto* edit = new QDateEdit(dialog);
    edit->setObjectName(QStringLiteral("relatoriosDataEdit"));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setDateRange(firstDate(), lastDate(now));
    // Opens on the date already chosen for this end, otherwise on the clock's today.
    edit->setDate((inicio ? m_de : m_ate).value_or(now.date()));
    l->addWidget(edit);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setProperty("variant", QStringLiteral("text"));
    QPushButton* ok = buttons->addButton(tr("Selecionar"), QDialogButtonBox::AcceptRole);
    ok->setProperty("variant", QStringLiteral("filled"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    l->addWidget(buttons);
    // Read before the dialog is deleted.
    QDate chosen;
    // chosen lives in the coroutine frame, so the lambda's reference stays valid across the wait.
    connect(dialog, &QDialog::accepted, dialog, [&chosen, edit] { chosen = edit->date(); });
    const int result = co_await showAndWait(dialog);
    if (!shown)
        co_return;
    // Cancelling or an invalid date leaves the previous choice as it was.
    if (result != QDialog::Accepted || !chosen.isValid())
        co_return;
    (inicio ? m_de : m_ate) = chosen;
    render();
}

QCoro::Task<> RelatoriosPage::_export(bool salvar) {
    const ShownGuard shown(this);
    // Only one request runs at a time; a click while busy does nothing.
    if (m_busy)
        co_return;
    // Only saving needs the dialogs; copying works without them.
    if (salvar && !m_fileDialogs) {
        snackBar().showError(tr("Este computador não oferece onde salvar arquivos."));
        co_return;
    }
    // This run's number; a cancel or later run moves m_generation past it and makes this run's
    // result stale.
    const quint64 generation = ++m_generation;
    setBusy(true);
    const RelatorioParams params = _buildParams();
    const QString nome = suggestedFileName(params.tipo, params.formato, context().clock.now().date());
    // Services, snack bar, shared pointers and every message are taken before the first wait, so
    // nothing after it reads widgets to build them.
    AppServices& app = services();
    SnackBar& snack = snackBar();
    const std::shared_ptr<FileDialogs> dialogs = m_fileDialogs;
    const std::shared_ptr<Clipboard> clipboard = context().clipboard;
    // Built before the waits: an initializer list inside a co_await expression trips GCC.
    const QStringList extensoes(extensionOf(params.formato));
    const QString tituloPdf = tr("Salvar relatório PDF");
    const QString titulo = tr("Salvar relatório");
    const QString copiado = tr("Relatório %1 (%2) copiado.").arg(params.tipo, params.formato.toUpper());
    const QString pdfSalvo = tr("PDF salvo: ");
    const QString arquivoSalvo = tr("Arquivo salvo: ");
    const QString erro = tr("Erro ao exportar: ");
    std::exception_ptr failure;
    try {
        // PDF always takes the save path, whatever salvar is; the copy button is hidden for PDF.
        if (params.formato == kPdf) {
            const QByteArray bytes = co_await app.fetchRelatorioBytes(params);
            // Hidden page or newer generation: the fetched bytes are dropped and busy is left to
            // whoever now owns it.
            if (!shown || generation != m_generation)
                co_return;
            const std::optional<QString> path = co_await dialogs->saveFile(tituloPdf, nome, extensoes);
            if (!shown || generation != m_generation)
                co_return;
            // A cancelled save dialog gives none or an empty path; nothing is written and no
            // message shows.
            if (path && !path->isEmpty()) {
                writeFile(*path, bytes);
                showSavedFile(snack, app, pdfSalvo + QDir::toNativeSeparators(*path), *path);
            }
        } else {
            const QString text = co_await app.fetchRelatorio(params);
            if (!shown || generation != m_generation)
                co_return;
            if (salvar) {
                const std::optional<QString> path = co_await dialogs->saveFile(titulo, nome, extensoes);
                if (!shown || generation != m_generation)
                    co_return;
                if (path && !path->isEmpty()) {
                    writeFile(*path, text.toUtf8());
                    showSavedFile(snack, app, arquivoSalvo + QDir::toNativeSeparators(*path), *path);
                }
            } else {
                // An injected clipboard takes precedence; otherwise the system clipboard is used.
                if (clipboard)
                    clipboard->setText(text);
                else
                    QGuiApplication::clipboard()->setText(text);
                snack.showMessage(copiado);
            }
        }
    } catch (...) {
        // Fetch, dialog and writeFile errors are all held here, so busy is cleared on failure too.
        failure = std::current_exception();
    }
    // A stale run shows no error and does not touch busy, which belongs to a newer run or a
    // cancel.
    if (!shown || generation != m_generation)
        co_return;
    if (failure)
        snack.showError(erro + errorText(failure));
    setBusy(false);
}

QCoro::Task<> RelatoriosPage::_carregarTmaPreview() {
    const ShownGuard shown(this);
    if (m_busy)
        co_return;
    const quint64 generation = ++m_generation;
    // The old preview disappears while the new one loads.
    m_tma.reset();
    setBusy(true);
    RelatorioParams params = _buildParams();
    // The preview always asks for TMA as JSON, whatever kind and format are chosen on screen.
    params.tipo = kTma;
    params.formato = kJson;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    std::exception_ptr failure;
    std::optional<nlohmann::json> preview;
    const QString erro = tr("Erro ao carregar TMA: ");
    try {
        const QString text = co_await app.fetchRelatorio(params);
        if (!shown || generation != m_generation)
            co_return;
        // A non-object or unparsable answer throws here and is reported like a fetch error.
        preview = decodeObject(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown || generation != m_generation)
        co_return;
    if (failure)
        snack.showError(erro + errorText(failure));
    // On failure preview is still empty, so the preview area stays hidden; setBusy then redraws
    // it.
    m_tma = std::move(preview);
    setBusy(false);
}

} // namespace korva
