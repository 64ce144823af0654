/*
 * Shows one occurrence and lets the operator act on it. _load first fetches the server's default
 * hold time and the occurrence. Unless the occurrence is resolved, it then tries to take the edit
 * lock, and after that it loads the separate parts one by one, recording each failed part in
 * m_falhas. All data lives in the page's members, and render() pushes a full snapshot into the
 * stack, the banners and the four tabs on every change. The loading tasks check ShownGuard and a
 * load generation, so a hidden page or a superseded load drops its results. Actions run through
 * _executarAcao, which sets the busy flag and, on success, navigates to the live queue.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"
#include "config/route_paths.h"
#include "pages/dashboard_page/dashboard_page.h"

#include "app_state/app_services.h"
#include "components/notice_card.h"
#include "components/progress_ring.h"
#include "components/snack_bar.h"
#include "components/text_area_field.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "errors.h"
#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_cliente_tab.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_conclusao_tab.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_eventos_tab.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_header_card.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_historico_tab.h"
#include "platform/url_launcher.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace korva {

namespace {
// Category for the info messages logged when the occurrence or one of its parts fails to load.
Q_LOGGING_CATEGORY(lcDetalhe, "korva.ocorrencia")

constexpr int kMinutosMinimo = 1;
// Inclusive bounds for a hold time, checked in _colocarEmEspera. The user-facing message there
// spells out the same numbers, so both must change together.
constexpr int kMinutosMaximo = 1440;
// Top bar background used while the occurrence's nivel is "atencao". Text is drawn white on it.
const QColor kBarraAtencao(0xD3, 0x2F, 0x2F);

// Used as tab indices in setTabText, so the order must match the addTab calls in the constructor.
enum Aba { AbaCliente, AbaEventos, AbaHistorico, AbaConclusao };
// Used as indices into m_stack, so the order must match the addWidget calls: spinner, then
// not-found panel, then content.
enum Tela { TelaCarregando, TelaNaoEncontrada, TelaConteudo };

// The index is the part's integer value, so the array order must line up with Parte. at() throws
// std::out_of_range for any value outside 0 to 5.
QString nomeDaParte(int parte) {
    static const std::array<const char*, 6> nomes = {
        QT_TR_NOOP("eventos"),          QT_TR_NOOP("histórico"), QT_TR_NOOP("comunicações"),
        QT_TR_NOOP("dados do cliente"), QT_TR_NOOP("contatos"),  QT_TR_NOOP("conexão")};
    // The strings were only marked with QT_TR_NOOP, so they are translated here at call time.
    return QObject::tr(nomes.at(std::size_t(parte)));
}

// The conclusion as the screen asks for it: resolved, then the latest alert forgotten (also when
// the screen went away meanwhile).
QCoro::Task<> resolverEEsquecerAlerta(AppServices* app, int id, QString descricao, QString motivo) {
    // It takes the services pointer rather than the page, so it can finish after the page is gone.
    // If resolverOcorrencia throws, clearAlerta is skipped and the exception reaches
    // _executarAcao.
    co_await app->resolverOcorrencia(id, descricao, motivo);
    app->clearAlerta();
}

} // namespace

// m_id is optional. With no "id" parameter, _load returns at once and the page stays in whatever
// state the first render drew.
OcorrenciaDetalhePage::OcorrenciaDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent)
    : Page(context, parent)
    , m_id(params.intParam(QStringLiteral("id")))
    , m_doAviso(params.getParam(QString::fromLatin1(DashboardPage::kDoAviso)).toBool()) {
    setObjectName(QStringLiteral("OcorrenciaDetalhePage"));
    const AppColors& colors = AppTheme::current();
    // The title carries the number only when the route gave an id; otherwise it ends at "#".
    TopBar* bar = setupFrame(tr("Ocorrência #") + (m_id ? QString::number(*m_id) : QString()));
    m_liberarAction = bar->addAction(QStringLiteral("lock_open"), tr("Liberar atendimento"),
                                     QStringLiteral("detalheLiberar"));
    m_assumirAction = bar->addAction(QStringLiteral("admin_panel_settings"), tr("Assumir atendimento"),
                                     QStringLiteral("detalheAssumir"));
    m_refreshAction =
        bar->addAction(QStringLiteral("refresh"), tr("Atualizar"), QStringLiteral("detalheRefresh"));

    // Three screens are stacked in Tela order, and render picks one of them each time.
    m_stack = new QStackedLayout(body());
    auto* spinner = new ProgressRing(36, body());
    spinner->setObjectName(QStringLiteral("detalheCarregando"));
    m_stack->addWidget(centred(spinner, body()));
    m_naoEncontrada = makeLabel(tr("Ocorrência não encontrada"), AppTheme::font(TypeStyle::bodyLarge),
                                colors.secondaryText, body());
    m_naoEncontrada->setObjectName(QStringLiteral("detalheNaoEncontrada"));
    m_naoEncontrada->setAlignment(Qt::AlignCenter);
    m_naoEncontrada->setWordWrap(true);
    // The not-found panel doubles as the error screen. render shows the retry button only when
    // m_loadError is set.
    auto* naoEncontrada = new QWidget(body());
    auto* naoEncontradaLayout = new QVBoxLayout(naoEncontrada);
    naoEncontradaLayout->setSpacing(12);
    naoEncontradaLayout->addWidget(m_naoEncontrada);
    m_naoEncontradaRetry = new QPushButton(tr("Tentar novamente"), naoEncontrada);
    m_naoEncontradaRetry->setObjectName(QStringLiteral("detalheTentarNovamente"));
    naoEncontradaLayout->addWidget(m_naoEncontradaRetry, 0, Qt::AlignHCenter);
    m_stack->addWidget(centred(naoEncontrada, body()));

    auto* content = new QWidget(body());
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    // Read-only banner: another operator holds the lock.
    auto* banner =
        new NoticeCard(QStringLiteral("lock"), StateColors::lightOrange, StateColors::orange, content);
    banner->setObjectName(QStringLiteral("detalheBanner"));
    banner->setCompact(true);
    m_banner = banner;
    m_bannerText = banner->titleLabel();
    m_bannerText->setObjectName(QStringLiteral("detalheBannerTexto"));
    // render switches this button's text between "Atualizar" and "Tentar novamente" depending on
    // whether the lock attempt failed.
    m_bannerAtualizar = banner->addButton(tr("Atualizar"), QStringLiteral("detalheAtualizar"));
    m_banner->hide();
    contentLayout->addWidget(m_banner);

    // Parts of the load that failed: what arrived is shown, the rest can be asked for again.
    m_falhaParcial =
        new NoticeCard(QStringLiteral("warning"), StateColors::lightRed, StateColors::red, content);
    m_falhaParcial->setObjectName(QStringLiteral("detalheFalhaParcial"));
    m_falhaParcial->setCompact(true);
    QPushButton* tentarPartes =
        m_falhaParcial->addButton(tr("Tentar novamente"), QStringLiteral("detalheTentarPartes"));
    m_falhaParcial->hide();
    contentLayout->addWidget(m_falhaParcial);
    // Reloads only the parts listed in m_falhas. _tentarPartesNovamente ignores the click while a
    // load is running.
    connect(tentarPartes, &QPushButton::clicked, this,
            [this] { detach(_tentarPartesNovamente(), "occurrence: load the failed parts again"); });

    m_tabs = new QTabWidget(content);
    m_tabs->setObjectName(QStringLiteral("detalheTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    m_tabs->setIconSize(QSize(20, 20));
    // Tabs are added in Aba order. The event and history labels start at zero, and render rewrites
    // them with the real counts.
    m_tabCliente = new OcorrenciaClienteTab(m_tabs);
    m_tabEventos = new OcorrenciaEventosTab(m_tabs);
    m_tabHistorico = new OcorrenciaHistoricoTab(m_tabs);
    m_tabConclusao = new OcorrenciaConclusaoTab(m_tabs);
    m_tabs->addTab(m_tabCliente, Icons::icon(QStringLiteral("person"), colors.secondaryText, 20),
                   tr("Cliente"));
    m_tabs->addTab(m_tabEventos, Icons::icon(QStringLiteral("list"), colors.secondaryText, 20),
                   tr("Eventos (0)"));
    m_tabs->addTab(m_tabHistorico, Icons::icon(QStringLiteral("history"), colors.secondaryText, 20),
                   tr("Histórico (0)"));
    m_tabs->addTab(m_tabConclusao, Icons::icon(QStringLiteral("check_circle"), colors.secondaryText, 20),
                   tr("Conclusão"));
    contentLayout->addWidget(m_tabs, 1);
    m_stack->addWidget(content);

    // Every reload trigger starts a fresh _load. Each run bumps the generation, so an earlier run
    // still in flight discards what it fetches.
    connect(m_refreshAction, &QToolButton::clicked, this, [this] { detach(_load(), "occurrence: reload"); });
    connect(m_bannerAtualizar, &QPushButton::clicked, this,
            [this] { detach(_load(), "occurrence: reload"); });
    connect(m_naoEncontradaRetry, &QPushButton::clicked, this,
            [this] { detach(_load(), "occurrence: reload"); });
    connect(m_liberarAction, &QToolButton::clicked, this,
            [this] { detach(_liberar(), "occurrence: release"); });
    connect(m_assumirAction, &QToolButton::clicked, this,
            [this] { detach(_assumir(), "occurrence: take over"); });
    connect(m_tabCliente, &OcorrenciaClienteTab::enviarSolicitado, this,
            [this](int contato, const QString& canal) {
                // The index comes from the tab's last snapshot, so it is checked against the
                // current m_contatos, which a reload may have replaced.
                if (!m_ocorrencia || contato < 0 || contato >= m_contatos.size())
                    return;
                detach(_enviarComunicacao(*m_ocorrencia, m_contatos.at(contato), canal),
                       "occurrence: communication");
            });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::salvarObservacaoSolicitado, this,
            [this] { detach(_salvarObservacao(), "occurrence: observation"); });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::motivoEscolhido, this, [this](const QString& motivo) {
        // The page holds the chosen reason. The tab only shows it again through the Estado passed
        // on the next render.
        m_motivo = motivo;
        render();
    });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::duracaoEscolhida, this, [this](int minutos) {
        // Switching to custom mode seeds the text field with the current choice. For example, a
        // quick choice of 15 puts "15" in the field. A quick option overwrites m_minutosEscolhidos
        // instead.
        if (minutos == OcorrenciaConclusaoTab::kOutro) {
            m_modoPersonalizado = true;
            m_tabConclusao->minutosPersonalizados()->lineEdit()->setText(
                QString::number(m_minutosEscolhidos));
        } else {
            m_minutosEscolhidos = minutos;
        }
        render();
    });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::voltarOpcoesRapidasSolicitado, this, [this] {
        // Going back to quick options keeps m_minutosEscolhidos, so the last quick choice is
        // selected again.
        m_modoPersonalizado = false;
        render();
    });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::colocarEmEsperaSolicitado, this, [this] {
        // All three actions are dropped while m_busy is set, which prevents a second request while
        // one is running.
        if (m_ocorrencia && !m_busy)
            detach(_colocarEmEspera(*m_ocorrencia), "occurrence: hold");
    });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::reabrirSolicitado, this, [this] {
        if (m_ocorrencia && !m_busy)
            detach(_reabrir(*m_ocorrencia), "occurrence: reopen");
    });
    connect(m_tabConclusao, &OcorrenciaConclusaoTab::concluirSolicitado, this, [this] {
        if (m_ocorrencia && !m_busy)
            detach(_concluir(*m_ocorrencia), "occurrence: conclude");
    });

    // Taking the occurrence silences the siren.
    services().atenderOcorrenciaAlarm(m_id ? std::optional<qint64>(*m_id) : std::nullopt,
                                      QStringLiteral("tela da ocorrência"));
    // Whether "Assumir atendimento" is offered follows the operator's admin flag.
    connect(&services(), &AppServices::changed, this, &OcorrenciaDetalhePage::render);
    // Draws the initial state. The load below runs detached, so the constructor returns before any
    // data arrives.
    render();
    detach(_load(), "occurrence: load");
}

// The release is detached because a destructor cannot await. The task is started on the services
// object, not on the page.
OcorrenciaDetalhePage::~OcorrenciaDetalhePage() {
    // The router deletes the screen on every navigation: leaving it gives the lock back whenever
    // this console holds it, whatever a refresh still running left in m_lockHeld (a logout gave it
    // back already, while its tokens still worked).
    if (m_id && services().holdsLock(*m_id))
        detach(services().liberarOcorrencia(*m_id), "occurrence: release on leaving");
}

// The result follows the iteration order of m_falhas and holds one translated name per failed
// part.
QStringList OcorrenciaDetalhePage::partesComFalha() const {
    QStringList nomes;
    for (auto it = m_falhas.cbegin(); it != m_falhas.cend(); ++it)
        nomes << nomeDaParte(int(it.key()));
    return nomes;
}

void OcorrenciaDetalhePage::refresh() {
    detach(_load(), "occurrence: reload");
}

// In quick mode this returns the selected minutes. In custom mode it parses the trimmed field, so
// " 30 " gives 30, while "", "abc" or "1.5" give nullopt. Range checks are left to the caller.
std::optional<int> OcorrenciaDetalhePage::_minutosEsperaEfetivos() const {
    if (!m_modoPersonalizado)
        return m_minutosEscolhidos;
    bool ok = false;
    const int minutos = m_tabConclusao->minutosPersonalizados()->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return minutos;
}

void OcorrenciaDetalhePage::render() {
    // Loading takes priority, so a reload hides content that is already there behind the spinner
    // until it ends.
    m_stack->setCurrentIndex(m_loading ? TelaCarregando : m_ocorrencia ? TelaConteudo : TelaNaoEncontrada);

    const bool atencao = m_ocorrencia && m_ocorrencia->nivel == QLatin1String("atencao");
    // Colors are changed only when the attention state flips. The current state is read from
    // whether the top bar has a background.
    if (topBar()->background().has_value() != atencao) {
        if (atencao)
            topBar()->setColors(kBarraAtencao, QColor(Qt::white));
        else
            topBar()->setColors(std::nullopt, std::nullopt);
    }
    const std::optional<OperadorModel>& me = services().me();
    // "Liberar" appears only while this console holds the lock. "Assumir" appears only when
    // someone else holds it and the signed-in operator is an admin.
    m_liberarAction->setVisible(!m_loading && m_lockHeld);
    m_assumirAction->setVisible(!m_loading && m_lockedByOther && me && me->admin);

    // Not loaded: not found, or the error with a retry.
    m_naoEncontrada->setText(m_loadError ? *m_loadError : tr("Ocorrência não encontrada"));
    // A 404 leaves m_loadError empty, so "not found" shows without a retry. Any other failure
    // shows its text with a retry.
    m_naoEncontradaRetry->setVisible(m_loadError.has_value());

    m_banner->setVisible(somenteLeitura());
    // A failed lock attempt takes priority over the holder's name. With neither a lock error nor
    // an occurrence, the banner text keeps its previous value.
    if (m_lockError) {
        m_bannerText->setText(tr("Não foi possível reservar o atendimento (") + *m_lockError +
                              tr("). Somente visualização."));
        m_bannerAtualizar->setText(tr("Tentar novamente"));
    } else if (m_ocorrencia) {
        m_bannerText->setText(tr("Em atendimento por ") +
                              m_ocorrencia->operador_travado_nome.value_or(tr("outro operador")) +
                              tr(". Somente visualização."));
        m_bannerAtualizar->setText(tr("Atualizar"));
    }
    // Only the first stored error message is shown, after the names of all failed parts, and the
    // banner stays hidden while loading.
    m_falhaParcial->setVisible(!m_loading && !m_falhas.isEmpty());
    if (!m_falhas.isEmpty()) {
        m_falhaParcial->setTitle(tr("Não carregou: ") + partesComFalha().join(QStringLiteral(", ")) +
                                 QStringLiteral(" — ") + m_falhas.first());
    }
    // The counts are refreshed even when no occurrence is loaded. Everything after the return
    // needs one.
    m_tabs->setTabText(AbaEventos, tr("Eventos (") + QString::number(m_eventos.size()) + u')');
    m_tabs->setTabText(AbaHistorico, tr("Histórico (") + QString::number(m_logs.size()) + u')');
    if (!m_ocorrencia)
        return;

    m_tabCliente->headerCard()->setOcorrencia(*m_ocorrencia);
    // Each render hands the client tab a complete snapshot. The tab keeps no data of its own
    // between calls.
    OcorrenciaClienteTab::Dados dados;
    dados.info = m_clienteInfo;
    dados.conexao = m_conexao;
    dados.contatos = m_contatos;
    dados.comunicacoes = m_comunicacoes;
    dados.somenteLeitura = somenteLeitura();
    dados.enviando = m_enviando;
    m_tabCliente->setDados(dados);
    m_tabEventos->setEventos(m_eventos);
    m_tabHistorico->setLogs(m_logs);
    // The hold and reason choices live on the page, and the tab redraws from them. Only the three
    // text fields keep their own typed text.
    OcorrenciaConclusaoTab::Estado estado;
    estado.ocorrencia = *m_ocorrencia;
    estado.somenteLeitura = somenteLeitura();
    estado.ocupado = m_busy;
    estado.minutosServidor = m_minutosServidor;
    estado.minutosEscolhidos = m_minutosEscolhidos;
    estado.modoPersonalizado = m_modoPersonalizado;
    estado.motivo = m_motivo;
    m_tabConclusao->setEstado(estado);
}

// Runs a full load under a new generation. Any exception from _carregar is caught and turned into
// screen state only when no occurrence is available to show.
QCoro::Task<> OcorrenciaDetalhePage::_load() {
    const ShownGuard shown(this);
    if (!m_id)
        co_return;
    const int id = *m_id;
    const quint64 geracao = ++m_loadGeneration;
    m_loading = true;
    m_loadError.reset();
    render();
    std::exception_ptr falha;
    try {
        co_await _carregar(id, geracao);
    } catch (...) {
        falha = std::current_exception();
    }
    // If the page is hidden or a newer load started, it leaves m_loading and the redraw to the
    // newer run.
    if (!shown || !loadCurrent(geracao))
        co_return;
    // If an earlier load left an occurrence, a failed reload keeps showing it with no error
    // message. Part failures never get here, because _carregarPartes catches them.
    if (falha && !m_ocorrencia) {
        // Nothing to show: "not found" for a 404, otherwise what went wrong and a retry.
        const bool naoExiste = [&falha] {
            try {
                std::rethrow_exception(falha);
            } catch (const ApiException& e) {
                return e.statusCode() == 404;
            } catch (...) {
                return false;
            }
        }();
        if (!naoExiste)
            m_loadError = errorText(falha);
        qCInfo(lcDetalhe) << "occurrence" << id << "could not be loaded";
    }
    m_loading = false;
    render();
}

// The order is: default hold time, then the occurrence, then the lock, then the parts. After each
// await, current() stops the run once the page is hidden or a newer load has started.
QCoro::Task<> OcorrenciaDetalhePage::_carregar(int id, quint64 geracao) {
    const ShownGuard shown(this);
    AppServices& app = services();
    const auto current = [&shown, this, geracao] { return shown && loadCurrent(geracao); };

    const int minutos = co_await app.fetchEsperaMinutosPadrao();
    if (!current())
        co_return;
    m_minutosServidor = minutos;
    // Each load resets the chosen minutes to the server default. m_modoPersonalizado is left as it
    // was.
    m_minutosEscolhidos = minutos;

    const OcorrenciaModel ocorrencia = co_await app.fetchOcorrencia(id);
    if (!current())
        co_return;
    m_ocorrencia = ocorrencia;
    // The lock flags are cleared before the new attempt, so a resolved occurrence ends up with no
    // lock state at all.
    m_lockHeld = false;
    m_lockedByOther = false;
    m_lockError.reset();

    if (ocorrencia.status != QLatin1String("resolvida")) {
        std::optional<OcorrenciaModel> travada;
        bool conflito = false;
        std::exception_ptr falha;
        try {
            travada = co_await app.travarOcorrencia(id, false);
        } catch (const ApiException& e) {
            if (e.statusCode() == 409)
                conflito = true;
            else
                falha = std::current_exception();
        } catch (...) {
            falha = std::current_exception();
        }
        if (travada && !shown) {
            // Left while the lock was being taken: nobody else will give it back.
            detach(app.liberarOcorrencia(id), "occurrence: release after leaving");
            co_return;
        }
        if (!current())
            co_return;
        if (travada) {
            m_ocorrencia = *travada;
            m_lockHeld = true;
        } else if (conflito) {
            m_lockedByOther = true;
            // The occurrence is fetched again after a 409 so the banner can name the operator who
            // now holds it.
            const OcorrenciaModel atual = co_await app.fetchOcorrencia(id);
            if (!current())
                co_return;
            m_ocorrencia = atual;
            if (m_doAviso) {
                // Taken from the prompt, but a colleague was first: back to the next one.
                QVariantMap extra;
                // The dashboard receives the occurrence id and, when known, the holder's name.
                extra.insert(QString::fromLatin1(DashboardPage::kOcupadaId), id);
                if (atual.operador_travado_nome)
                    extra.insert(QString::fromLatin1(DashboardPage::kOcupadaPor),
                                 *atual.operador_travado_nome);
                router().go(routes::dashboard, extra);
                co_return;
            }
        } else if (falha) {
            // Without the lock nobody may act on it from here: two operators could dispatch at once.
            m_lockError = errorText(falha);
        }
    }
    // Overwrites the observation field with the server's value on every load, so unsaved typing in
    // it is lost on reload.
    m_tabConclusao->observacao()->setText(m_ocorrencia->observacao_operador.value_or(QString()));

    // The client parts are asked for only when the occurrence has a client.
    QList<Parte> partes{Parte::Eventos, Parte::Historico, Parte::Comunicacoes};
    if (m_ocorrencia->cliente_id)
        partes << Parte::ClienteInfo << Parte::Contatos << Parte::Conexao;
    // Old failures are cleared before this load's parts are fetched. The failure banner then
    // reflects only this run.
    m_falhas.clear();
    co_await _carregarPartes(id, partes, geracao);
}

// Parts are fetched one after another. A failure stores that part's error text and a success
// clears its entry. If the page is hidden or the load superseded, it stops and leaves the
// remaining parts untouched.
QCoro::Task<> OcorrenciaDetalhePage::_carregarPartes(int id, QList<Parte> partes, quint64 geracao) {
    const ShownGuard shown(this);
    for (const Parte parte : partes) {
        std::exception_ptr falha;
        try {
            co_await _carregarParte(parte, id);
        } catch (...) {
            falha = std::current_exception();
        }
        if (!shown || !loadCurrent(geracao))
            co_return;
        if (falha) {
            m_falhas.insert(parte, errorText(falha));
            qCInfo(lcDetalhe) << "occurrence" << id << "part" << int(parte) << "failed";
        } else {
            m_falhas.remove(parte);
        }
    }
}

QCoro::Task<> OcorrenciaDetalhePage::_carregarParte(Parte parte, int id) {
    const ShownGuard shown(this);
    AppServices& app = services();
    // The client id is read before any await, from the occurrence as it is at that moment.
    const std::optional<qint64> clienteId = m_ocorrencia ? m_ocorrencia->cliente_id : std::nullopt;
    nlohmann::json dados;
    switch (parte) {
    case Parte::Eventos:
        dados = co_await app.fetchOcorrenciaEventos(id);
        break;
    case Parte::Historico:
        dados = co_await app.fetchOcorrenciaLogs(id);
        break;
    case Parte::Comunicacoes:
        dados = co_await app.fetchOcorrenciaComunicacaoLogs(id);
        break;
    case Parte::ClienteInfo:
        // With no client id, dados stays a null JSON value. The assignment below then turns it
        // into nullopt for the info and the connection.
        if (clienteId)
            dados = co_await app.fetchClienteInfo(int(*clienteId));
        break;
    case Parte::Contatos:
        if (clienteId)
            dados = co_await app.fetchClienteContatos(int(*clienteId));
        break;
    case Parte::Conexao:
        if (clienteId)
            dados = co_await app.fetchClienteConexao(int(*clienteId));
        break;
    }
    // Only visibility is checked here. The generation check happens in _carregarPartes after this
    // returns.
    if (!shown)
        co_return;
    switch (parte) {
    case Parte::Eventos:
        m_eventos = detalhe::objectsOf(dados);
        break;
    case Parte::Historico:
        m_logs = detalhe::objectsOf(dados);
        break;
    case Parte::Comunicacoes:
        m_comunicacoes = detalhe::objectsOf(dados);
        break;
    case Parte::ClienteInfo:
        // Any payload that is not a JSON object clears the client info instead of storing it.
        m_clienteInfo = dados.is_object() ? std::optional<nlohmann::json>(dados) : std::nullopt;
        break;
    case Parte::Contatos:
        m_contatos = detalhe::objectsOf(dados);
        break;
    case Parte::Conexao:
        m_conexao = dados.is_object() ? std::optional<nlohmann::json>(dados) : std::nullopt;
        break;
    }
}

// Retries only the failed parts. For example, failures for Eventos and Contatos reload just those
// two. A new generation makes any older run stale, and m_loading shows the spinner meanwhile.
QCoro::Task<> OcorrenciaDetalhePage::_tentarPartesNovamente() {
    const ShownGuard shown(this);
    if (!m_id || m_falhas.isEmpty() || m_loading)
        co_return;
    const quint64 geracao = ++m_loadGeneration;
    const QList<Parte> partes = m_falhas.keys();
    m_loading = true;
    render();
    co_await _carregarPartes(*m_id, partes, geracao);
    if (!shown || !loadCurrent(geracao))
        co_return;
    m_loading = false;
    render();
}

// Saves the typed observation, then fetches the history again and redraws. An error from either
// call shows a snackbar, even when the save itself went through.
QCoro::Task<> OcorrenciaDetalhePage::_salvarObservacao() {
    const ShownGuard shown(this);
    if (!m_ocorrencia || somenteLeitura())
        co_return;
    const int id = int(m_ocorrencia->id);
    const QString texto = m_tabConclusao->observacao()->text();
    AppServices& app = services();
    std::exception_ptr falha;
    try {
        co_await app.salvarObservacao(id, texto);
        const nlohmann::json logs = co_await app.fetchOcorrenciaLogs(id);
        if (shown) {
            m_logs = detalhe::objectsOf(logs);
            render();
            snackBar().showMessage(tr("Observação salva."));
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && shown)
        _mostrarErro(falha);
}

QCoro::Task<> OcorrenciaDetalhePage::_colocarEmEspera(OcorrenciaModel ocorrencia) {
    // Custom "0", "1441" or non-numeric text is rejected before any request. "90" passes and is
    // sent along with the current observation text.
    const std::optional<int> minutos = _minutosEsperaEfetivos();
    if (!minutos || *minutos < kMinutosMinimo || *minutos > kMinutosMaximo) {
        snackBar().showMessage(tr("Informe um tempo entre 1 e 1440 minutos."));
        co_return;
    }
    QCoro::Task<> pedido =
        services().esperaOcorrencia(int(ocorrencia.id), *minutos, m_tabConclusao->observacao()->text());
    co_await _executarAcao(std::move(pedido), QString());
}

QCoro::Task<> OcorrenciaDetalhePage::_reabrir(OcorrenciaModel ocorrencia) {
    QCoro::Task<> pedido = services().reabrirOcorrencia(int(ocorrencia.id));
    co_await _executarAcao(std::move(pedido), QString());
}

QCoro::Task<> OcorrenciaDetalhePage::_concluir(OcorrenciaModel ocorrencia) {
    // The description must contain something other than whitespace. The reason is sent exactly as
    // stored, even when nothing was chosen.
    const QString descricao = m_tabConclusao->conclusao()->text();
    if (descricao.trimmed().isEmpty()) {
        snackBar().showMessage(tr("Informe a descrição da conclusão."));
        co_return;
    }
    QCoro::Task<> pedido = resolverEEsquecerAlerta(&services(), int(ocorrencia.id), descricao, m_motivo);
    co_await _executarAcao(std::move(pedido), tr("Ocorrência concluída."));
}

// Sets the busy flag for the whole request. On success it shows the optional message and navigates
// to the live queue. Navigation deletes this page, so shown is checked again before touching
// members.
QCoro::Task<> OcorrenciaDetalhePage::_executarAcao(QCoro::Task<> pedido, QString sucesso) {
    const ShownGuard shown(this);
    m_busy = true;
    render();
    std::exception_ptr falha;
    try {
        co_await pedido;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown)
        co_return;
    if (!falha) {
        if (!sucesso.isEmpty())
            snackBar().showMessage(sucesso);
        _voltarAposAcao();
        if (!shown)
            co_return;
    } else {
        _mostrarErro(falha);
    }
    m_busy = false;
    render();
}

QCoro::Task<> OcorrenciaDetalhePage::_liberar() {
    const ShownGuard shown(this);
    if (!m_id)
        co_return;
    // The loaded occurrence's id is preferred, with the route id as the fallback.
    const int id = m_ocorrencia ? int(m_ocorrencia->id) : *m_id;
    AppServices& app = services();
    std::exception_ptr falha;
    try {
        // When the page is hidden, a successful release changes no page state and skips
        // navigation.
        co_await app.liberarOcorrencia(id);
        if (shown) {
            m_lockHeld = false;
            render();
            snackBar().showMessage(tr("Atendimento liberado."));
            _voltarAposAcao();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // The lock stays held: the operator can try again or leave (which releases it too).
    if (falha && shown)
        _mostrarErro(falha);
}

// Asks for the lock with the flag set to true, unlike the ordinary attempt in _carregar. If the
// page was left meanwhile, a lock gained here is given back.
QCoro::Task<> OcorrenciaDetalhePage::_assumir() {
    const ShownGuard shown(this);
    if (!m_id)
        co_return;
    const int id = m_ocorrencia ? int(m_ocorrencia->id) : *m_id;
    AppServices& app = services();
    std::exception_ptr falha;
    std::optional<OcorrenciaModel> assumida;
    try {
        assumida = co_await app.travarOcorrencia(id, true);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown) {
        if (assumida)
            detach(app.liberarOcorrencia(id), "occurrence: release after leaving");
        co_return;
    }
    if (falha) {
        _mostrarErro(falha);
        co_return;
    }
    // Clears both the other-holder flag and any lock error, which ends the read-only state on the
    // next render.
    m_ocorrencia = *assumida;
    m_lockedByOther = false;
    m_lockError.reset();
    m_lockHeld = true;
    render();
}

QCoro::Task<> OcorrenciaDetalhePage::_enviarComunicacao(OcorrenciaModel ocorrencia, nlohmann::json contato,
                                                        QString canal) {
    const ShownGuard shown(this);
    if (somenteLeitura())
        co_return;
    const QString nome = detalhe::textOf(contato, "nome");
    const int id = int(ocorrencia.id);
    AppServices& app = services();
    // The launcher is copied into a local shared pointer before any await, so it outlives the
    // context lookups.
    const std::shared_ptr<UrlLauncher> launcher = context().urlLauncher;
    // The key combines channel and contact name. For example, channel "ligacao" and name "X" give
    // "ligacao-X". The tab uses it to mark the contact being sent to.
    m_enviando = canal + u'-' + nome;
    render();
    std::exception_ptr falha;
    try {
        const nlohmann::json resultado = co_await app.enviarComunicacaoOcorrencia(id, nome, canal);
        // Only the "ligacao" channel gets a phone address to open. Other channels just log and
        // report.
        if (canal == QLatin1String("ligacao")) {
            const QString telUri = detalhe::textOf(resultado, "tel_uri").trimmed();
            const QUrl url(telUri, QUrl::StrictMode);
            // Only a telephone address is handed to the system, whatever the back end sent.
            if (!telUri.isEmpty() && url.isValid() &&
                url.scheme().compare(u"tel", Qt::CaseInsensitive) == 0 && launcher)
                launcher->open(url);
        }
        // Both logs are fetched again so the tabs show the new communication and history entries.
        const nlohmann::json comunicacoes = co_await app.fetchOcorrenciaComunicacaoLogs(id);
        const nlohmann::json logs = co_await app.fetchOcorrenciaLogs(id);
        if (shown) {
            m_comunicacoes = detalhe::objectsOf(comunicacoes);
            m_logs = detalhe::objectsOf(logs);
            const auto ok = resultado.find("ok");
            // Success requires "ok" to be a boolean true. A missing or non-boolean "ok" is
            // reported as a failure, using "detalhe" or a generic text.
            if (ok != resultado.end() && ok->is_boolean() && ok->get<bool>()) {
                const QString destino = detalhe::textOf(resultado, "destino");
                snackBar().showMessage(canal.toUpper() + tr(" enviado para ") +
                                       (destino.isEmpty() ? nome : destino) + u'.');
            } else {
                const QString motivo = detalhe::textOf(resultado, "detalhe");
                snackBar().showMessage(tr("Falha: ") + (motivo.isEmpty() ? tr("erro desconhecido") : motivo));
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown)
        co_return;
    if (falha)
        _mostrarErro(falha);
    // The sending marker is cleared after success or error, unless the page was left.
    m_enviando.reset();
    render();
}

// Errors are dropped when this page is no longer the one shown or when no exception was passed.
void OcorrenciaDetalhePage::_mostrarErro(std::exception_ptr error) {
    if (!isShownPage() || !error)
        return;
    snackBar().showMessage(errorText(error));
}

void OcorrenciaDetalhePage::_voltarAposAcao() {
    if (!isShownPage())
        return;
    // Navigation replaces the screen: there is nothing to go back to.
    router().go(routes::liveFila);
}

} // namespace korva
