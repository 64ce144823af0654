/*
 * Shows a platform super administrator the list of companies and lets them enter one. The
 * constructor builds a four-page stacked layout (restricted notice, spinner, error, scrolling card
 * list), and render() picks the page from allowed(), m_loading and m_erro. _load() fetches the
 * companies, keeps only JSON objects, sorts them by name and then redraws. rebuildList() recreates
 * the cards only when the current company, the pending switch or the list itself has changed.
 * _entrar() marks one card as switching, asks AppServices to switch, then either goes to the
 * dashboard or reports the error and restores the card.
 */
#include "pages/empresas_page/empresas_page.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/progress_ring.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "models/payload_values.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korva {

namespace {
// The card column never grows wider than this many pixels; the canvas around it still fills the
// scroll area.
constexpr int kEmpresasMaxWidth = 720;

// A missing, non-integer or null "id" gives nullopt. Such a company gets an empty object-name
// suffix, is never marked as current, and its Entrar button does nothing because _entrar returns
// at once.
std::optional<qint64> idOfEmpresas(const nlohmann::json& object) {
    const auto it = object.find("id");
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

EmpresasPage::EmpresasPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("EmpresasPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(tr("Empresas"));
    m_refresh = addRefreshAction(QStringLiteral("empresasRefresh"));

    // The order in which widgets are added fixes the indexes render() uses: 0 restricted, 1
    // spinner, 2 error, 3 list.
    m_stack = new QStackedLayout(body());
    m_restrito = makeLabel(tr("Acesso restrito ao administrador da plataforma."),
                           AppTheme::font(TypeStyle::bodyLarge), colors.secondaryText, body());
    m_restrito->setObjectName(QStringLiteral("empresasRestrito"));
    m_restrito->setAlignment(Qt::AlignCenter);
    m_restrito->setWordWrap(true);
    m_stack->addWidget(centred(m_restrito, body()));

    m_spinner = new ProgressRing(36, body());
    m_spinner->setObjectName(QStringLiteral("empresasLoading"));
    m_stack->addWidget(centred(m_spinner, body()));

    m_erroLabel = makeLabel(QString(), AppTheme::font(TypeStyle::bodyLarge), colors.error, body());
    m_erroLabel->setObjectName(QStringLiteral("empresasErro"));
    m_erroLabel->setAlignment(Qt::AlignCenter);
    m_erroLabel->setWordWrap(true);
    m_stack->addWidget(centred(m_erroLabel, body()));

    auto* scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    auto* canvas = new QWidget(scroll);
    canvas->setProperty("transparent", true);
    scroll->setWidget(canvas);
    auto* canvasLayout = new QHBoxLayout(canvas);
    canvasLayout->setContentsMargins(24, 24, 24, 24);
    m_list = new QWidget(canvas);
    m_list->setObjectName(QStringLiteral("empresasLista"));
    m_list->setMaximumWidth(kEmpresasMaxWidth);
    canvasLayout->addWidget(m_list);
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);

    auto* info = new QFrame(m_list);
    info->setObjectName(QStringLiteral("empresasInfo"));
    info->setProperty("card", QStringLiteral("info"));
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(16, 16, 16, 16);
    infoLayout->setSpacing(16);
    auto* infoIcon = plainLabel(info);
    infoIcon->setPixmap(Icons::pixmap(QStringLiteral("info"), colors.onInfoContainer, 24));
    infoLayout->addWidget(infoIcon, 0, Qt::AlignTop);
    auto* infoText = new QVBoxLayout;
    infoText->setSpacing(4);
    infoText->addWidget(makeLabel(tr("Entrar como empresa"), AppTheme::font(TypeStyle::titleMedium),
                                  colors.onInfoContainer, info));
    QLabel* infoBody =
        makeLabel(tr("Você continua com o mesmo login. Fila, clientes e WS passam a refletir a empresa "
                     "escolhida."),
                  AppTheme::font(TypeStyle::bodyMedium), colors.onInfoContainer, info);
    infoBody->setWordWrap(true);
    infoText->addWidget(infoBody);
    infoLayout->addLayout(infoText, 1);
    listLayout->addWidget(info);
    listLayout->addSpacing(4);

    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    listLayout->addLayout(m_cards);
    listLayout->addStretch(1);
    m_stack->addWidget(scroll);

    // A change may alter who the operator is or which company is current, so the page and the
    // cards are both redrawn; the signature check keeps the card rebuild cheap when nothing they
    // show changed.
    connect(&services(), &AppServices::changed, this, [this] {
        render();
        rebuildList();
    });
    render();
    // m_loading starts true, but render() checks permission first, so anyone who is not allowed
    // sees the notice and no fetch is started.
    if (allowed())
        detach(_load(), "companies: load");
}

EmpresasPage::~EmpresasPage() = default;

void EmpresasPage::refresh() {
    if (allowed())
        detach(_load(), "companies: reload");
}

// False while the operator is still unknown, so the notice shows until me() arrives with
// super_admin set.
bool EmpresasPage::allowed() const {
    const std::optional<OperadorModel>& me = services().me();
    return me && me->super_admin;
}

void EmpresasPage::render() {
    const bool ok = allowed();
    m_refresh->setVisible(ok);
    // Priority order: permission, then loading, then error, then the list.
    if (!ok)
        m_stack->setCurrentIndex(0);
    else if (m_loading)
        m_stack->setCurrentIndex(1);
    else if (!m_erro.isEmpty())
        m_stack->setCurrentIndex(2);
    else
        m_stack->setCurrentIndex(3);
    // The label text is set even when its page is hidden, so it is already current when the error
    // page is shown.
    m_erroLabel->setText(m_erro);
}

void EmpresasPage::rebuildList() {
    const AppColors& colors = AppTheme::current();
    const std::optional<OperadorModel>& me = services().me();
    const std::optional<qint64> current = me ? me->empresa_id : std::nullopt;
    // What the cards show depends on the list, the current company and the switch under way.
    QString signature = (current ? QString::number(*current) : QString()) + u'|' +
                        (m_switchingTo ? QString::number(*m_switchingTo) : QString());
    for (const nlohmann::json& empresa : std::as_const(m_empresas))
        signature += u'|' + QString::fromStdString(empresa.dump());
    // The last signature is stored as a dynamic property on m_list. An equal signature returns
    // early, so repeated change signals leave the existing cards and buttons in place.
    if (m_list->property("signature").toString() == signature)
        return;
    m_list->setProperty("signature", signature);

    // Deleting each card's widget also deletes its children, including the buttons and their
    // connections.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const nlohmann::json& empresa : std::as_const(m_empresas)) {
        const std::optional<qint64> id = idOfEmpresas(empresa);
        const QString key = id ? QString::number(*id) : QString();
        // A card counts as current only when both ids are known and equal.
        const bool atual = id && current && *id == *current;
        const QString nome = payload::text(empresa, "nome");

        auto* card = new QFrame(m_list);
        card->setObjectName(QStringLiteral("empresaCard_") + key);
        card->setProperty("card", atual ? QStringLiteral("current") : QStringLiteral("plain"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(16);
        auto* icon = plainLabel(card);
        icon->setPixmap(atual ? Icons::pixmap(QStringLiteral("check_circle"), colors.success, 28)
                              : Icons::pixmap(QStringLiteral("domain"), colors.secondaryText, 28));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = makeLabel(nome.isEmpty() ? QStringLiteral("—") : nome,
                                  AppTheme::font(TypeStyle::titleMedium), colors.primaryText, card);
        title->setObjectName(QStringLiteral("empresaNome"));
        texts->addWidget(title);
        texts->addWidget(makeLabel(payload::text(empresa, "slug"), AppTheme::font(TypeStyle::bodyMedium),
                                   colors.secondaryText, card));
        row->addLayout(texts, 1);

        // Only the card being entered shows a spinner; the other cards keep their Entrar buttons
        // while the switch runs.
        if (id && m_switchingTo == id) {
            auto* spinner = new ProgressRing(24, card);
            spinner->setObjectName(QStringLiteral("empresaTrocando_") + key);
            row->addWidget(spinner);
            row->addSpacing(20);
        } else if (atual) {
            auto* button = new QPushButton(tr("Atual"), card);
            button->setObjectName(QStringLiteral("empresaAtual_") + key);
            button->setProperty("variant", QStringLiteral("tonal"));
            button->setEnabled(false);
            row->addWidget(button);
        } else {
            auto* button = new QPushButton(tr("Entrar"), card);
            button->setObjectName(QStringLiteral("empresaEntrar_") + key);
            button->setProperty("variant", QStringLiteral("filled"));
            button->setCursor(Qt::PointingHandCursor);
            // The lambda holds its own copy, so a later reload that replaces m_empresas does not
            // affect what a click sends.
            const nlohmann::json chosen = empresa;
            connect(button, &QPushButton::clicked, this,
                    [this, chosen] { detach(_entrar(chosen), "companies: switch"); });
            row->addWidget(button);
        }
        m_cards->addWidget(card);
    }
}

QCoro::Task<> EmpresasPage::_load() {
    // After each await, the code checks shown before touching any member and returns early when it
    // is false.
    const ShownGuard shown(this);
    // Clearing the error lets render() show the spinner instead of a stale message.
    m_loading = true;
    m_erro.clear();
    render();
    AppServices& appServices = services();
    QList<nlohmann::json> list;
    QString erro;
    try {
        const nlohmann::json answer = co_await appServices.fetchEmpresas();
        // A reply that is not an array gives an empty list with no error, so the list page shows
        // only the info card.
        if (answer.is_array()) {
            for (const nlohmann::json& item : answer) {
                if (item.is_object())
                    list.append(item);
            }
        }
        // Plain character-code order of the names; a missing name counts as empty.
        std::stable_sort(list.begin(), list.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            // Because the sort is stable, equal names keep the server's order. "Zeta" sorts before
            // "alpha" because 'Z' (90) comes before 'a' (97).
            return QString::compare(payload::text(a, "nome"), payload::text(b, "nome"), Qt::CaseSensitive) <
                   0;
        });
    } catch (const std::exception& e) {
        // On failure, any partial list is dropped so only the error page is shown.
        list.clear();
        erro = errorText(e);
    }
    if (!shown)
        co_return;
    // Results are applied only after the await, so the previous list stays in m_empresas behind
    // the spinner until then.
    m_empresas = list;
    m_erro = erro;
    m_loading = false;
    render();
    rebuildList();
}

QCoro::Task<> EmpresasPage::_entrar(nlohmann::json empresa) {
    const ShownGuard shown(this);
    const std::optional<qint64> id = idOfEmpresas(empresa);
    if (!id)
        co_return;
    // This is set before the await so the rebuild right after it already shows the spinner on that
    // card.
    m_switchingTo = id;
    rebuildList();
    AppServices& appServices = services();
    QString erro;
    bool trocou = false;
    try {
        // switchEmpresa takes an optional int, so the id is narrowed here.
        const std::optional<int> target = int(*id);
        co_await appServices.switchEmpresa(target);
        trocou = true;
    } catch (const std::exception& e) {
        erro = errorText(e);
    }
    if (!shown)
        co_return;
    // On success the page navigates away without clearing m_switchingTo.
    if (trocou) {
        const QString nome = payload::text(empresa, "nome");
        // When the name is empty, the slug is shown instead.
        snackBar().showMessage(tr("Operando como ") +
                               (nome.isEmpty() ? payload::text(empresa, "slug") : nome));
        router().go(routes::dashboard);
        co_return;
    }
    // A failure whose error text is empty shows no message; the card still gets its button back.
    if (!erro.isEmpty())
        snackBar().showMessage(erro);
    // Clearing the target makes the next rebuild show the Entrar button again in place of the
    // spinner.
    m_switchingTo.reset();
    rebuildList();
}

} // namespace korva
