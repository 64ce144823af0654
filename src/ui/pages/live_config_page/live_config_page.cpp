/*
 * Builds the settings page: the alert sound card, the receiver, API and time-out settings, the SMS
 * and e-mail settings (both admin only, with a short note for other users instead), a status text,
 * and a security section that reflects whether the base URL uses HTTPS. addCampo and addChave
 * register each text field and switch under its JSON key in m_campos and m_chaves. The apply and
 * save methods find the widgets through those keys. Each server section has its own loading,
 * loaded and saving flags. The two loads run independently, and render() derives every visibility
 * and button state from those flags and the admin role. It is called after each flag change and on
 * AppServices::changed. A section can only be saved once it has loaded, and a successful save
 * writes the config the server returned back into the fields.
 */
#include "pages/live_config_page/live_config_page.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/notice_card.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/toggle_switch.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "config/app_config.h"
#include "errors.h"
#include "models/payload_values.h"
#include "pages/live_config_page/alert_sound_settings_card.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// The server's defaults, shown when a key is absent.
struct Padrao {
    const char* key;
    int value;
};
// _applyServer walks this table and fills m_campos by these keys, so every key here must also be
// registered with addCampo; a missing one yields a null field.
constexpr Padrao kPadroesServidor[] = {
    {"intelbras_port", 9884},
    {"jfl_port", 9876},
    {"api_port", 8080},
    {"offline_seconds", 300},
    {"ocorrencia_desconexao_seconds", 300},
    {"ocorrencia_espera_minutes", 5},
};

// A null value gives the fallback; any other value goes through payload::textForm, so a number or
// a string can both fill a text field.
QString textOr(const nlohmann::json& config, const char* key, const QString& fallback) {
    const nlohmann::json& value = payload::member(config, key);
    return value.is_null() ? fallback : payload::textForm(value);
}

// The box's layout is a QVBoxLayout with the title and optional note already in it; callers rely
// on that when they static_cast box->layout() and append their own widgets.
QWidget* secaoLiveConfig(QVBoxLayout* layout, QWidget* parent, const QString& titulo, const QString& nota) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 8, 0, 0);
    l->setSpacing(10);
    const AppColors& colors = AppTheme::current();
    l->addWidget(makeLabel(titulo, AppTheme::font(TypeStyle::titleMedium, 700), colors.primaryText, box));
    if (!nota.isEmpty()) {
        QLabel* n = makeLabel(nota, AppTheme::font(TypeStyle::bodySmall), colors.secondaryText, box);
        n->setWordWrap(true);
        l->addWidget(n);
    }
    layout->addWidget(box);
    return box;
}

// A read-only value: its label above, "—" when empty.
QLabel* somenteLeitura(QVBoxLayout* layout, QWidget* parent, const QString& rotulo, const QString& nome) {
    auto* box = new QWidget(parent);
    box->setObjectName(nome);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    const AppColors& colors = AppTheme::current();
    l->addWidget(makeLabel(rotulo, AppTheme::font(TypeStyle::labelMedium), colors.secondaryText, box));
    QLabel* valor = makeLabel(QString(), AppTheme::font(TypeStyle::bodyLarge), colors.primaryText, box);
    valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(valor);
    layout->addWidget(box);
    return valor;
}

// An empty value hides the whole labelled box (the label's parent widget), not just the text.
void mostrarSomenteLeitura(QLabel* valor, const QString& texto) {
    valor->setText(texto.isEmpty() ? QStringLiteral("—") : texto);
    valor->parentWidget()->setVisible(!texto.isEmpty());
}

// A thin indeterminate bar (range 0..0) shown while a section loads.
QProgressBar* barra(QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedHeight(4);
    return b;
}

// A line with an icon, a title and a text (the security section).
QWidget* linhaSeguranca(QWidget* parent, const QString& icon, const QColor& cor, const QString& titulo,
                        const QString& texto, const QString& nome) {
    auto* linha = new QWidget(parent);
    linha->setObjectName(nome);
    auto* l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(16);
    auto* iconLabel = plainLabel(linha);
    // The pixmap is rendered at 24 px times the widget's device pixel ratio so the icon stays
    // sharp on high-DPI screens.
    iconLabel->setPixmap(Icons::pixmap(icon, cor, 24, linha->devicePixelRatioF()));
    l->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    const AppColors& colors = AppTheme::current();
    QLabel* t = makeLabel(titulo, AppTheme::font(TypeStyle::bodyLarge, 600), colors.primaryText, linha);
    t->setObjectName(nome + QStringLiteral("Titulo"));
    textos->addWidget(t);
    QLabel* d = makeLabel(texto, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, linha);
    d->setWordWrap(true);
    textos->addWidget(d);
    l->addLayout(textos, 1);
    return linha;
}
} // namespace

LiveConfigPage::LiveConfigPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveConfigPage"));
    setupFrame(tr("Configurações e Segurança"));
    m_atualizar = addRefreshAction(QStringLiteral("configAtualizar"));
    const AppColors& colors = AppTheme::current();
    // A section whose load failed shows why and offers to ask again; its fields stay hidden.
    const auto falhaDeCarga = [this](QWidget* parent, const QString& name, auto retry) {
        auto* card =
            new NoticeCard(QStringLiteral("warning"), StateColors::lightRed, StateColors::red, parent);
        card->setObjectName(name);
        card->setCompact(true);
        connect(card->addButton(tr("Tentar novamente"), name + QStringLiteral("Tentar")),
                &QPushButton::clicked, this, retry);
        card->hide();
        return card;
    };

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("configConteudo"));
    outer->addWidget(scroll);
    // Contents sit in a scrolling column up to 760 wide; column is that column's widget and
    // parents every section.
    QVBoxLayout* layout = scrollingColumn(scroll, 760);
    QWidget* column = layout->parentWidget();
    layout->setSpacing(14);

    m_soundCard = new AlertSoundSettingsCard(services(), context.clock, snackBar(), column);
    layout->addWidget(m_soundCard);

    // The receiver, the API and the time-outs: administrators only.
    m_servidor = new QWidget(column);
    m_servidor->setObjectName(QStringLiteral("configServidor"));
    auto* servidor = new QVBoxLayout(m_servidor);
    servidor->setContentsMargins(0, 0, 0, 0);
    servidor->setSpacing(10);
    QWidget* receptor =
        secaoLiveConfig(servidor, m_servidor, tr("Servidor — Receptor TCP (admin)"),
                        tr("Portas onde o KorvaServer.exe escuta eventos das centrais. Alterações são "
                           "aplicadas ao receptor em execução."));
    // The cast holds because secaoLiveConfig always gives its box a QVBoxLayout.
    auto* receptorLayout = static_cast<QVBoxLayout*>(receptor->layout());
    m_servidorCarregando = barra(receptor);
    m_servidorCarregando->setObjectName(QStringLiteral("configServidorCarregando"));
    receptorLayout->addWidget(m_servidorCarregando);
    m_servidorFalha = falhaDeCarga(receptor, QStringLiteral("configServidorFalha"),
                                   [this] { detach(_loadServer(), "config: load server again"); });
    receptorLayout->addWidget(m_servidorFalha);
    // The fields sit in their own container so render() can hide all of them while loading or
    // after a failed load.
    m_servidorCampos = new QWidget(m_servidor);
    auto* campos = new QVBoxLayout(m_servidorCampos);
    campos->setContentsMargins(0, 0, 0, 0);
    campos->setSpacing(10);
    auto* portas = new QHBoxLayout;
    portas->setSpacing(12);
    auto* intelbras = new QVBoxLayout;
    auto* jfl = new QVBoxLayout;
    // The hints repeat the defaults of kPadroesServidor; they only show while a field is empty.
    addCampo(intelbras, QStringLiteral("intelbras_port"), tr("Porta Intelbras"), QStringLiteral("9884"));
    addCampo(jfl, QStringLiteral("jfl_port"), tr("Porta JFL"), QStringLiteral("9876"));
    portas->addLayout(intelbras, 1);
    portas->addLayout(jfl, 1);
    campos->addLayout(portas);
    m_portasEscuta = somenteLeitura(campos, m_servidorCampos, tr("Portas em escuta"),
                                    QStringLiteral("configPortasEscuta"));
    m_bind =
        somenteLeitura(campos, m_servidorCampos, tr("Bind host (TCP)"), QStringLiteral("configBindHost"));
    QWidget* api = secaoLiveConfig(campos, m_servidorCampos, tr("Servidor — API REST (admin)"),
                                   tr("Porta da API REST + WebSocket. Reinicie o servidor se alterar."));
    auto* apiLayout = static_cast<QVBoxLayout*>(api->layout());
    addCampo(apiLayout, QStringLiteral("api_port"), tr("Porta API"), QStringLiteral("8080"),
             tr("Gravado em %LOCALAPPDATA%\\KORVA\\config.json"));
    m_bindApi = somenteLeitura(apiLayout, api, tr("Bind host (API)"), QStringLiteral("configBindHostApi"));
    QWidget* tempos = secaoLiveConfig(campos, m_servidorCampos, tr("Servidor — Timeouts (admin)"),
                                      tr("Tempos usados pelo receptor para conexões e ocorrências."));
    auto* temposLayout = static_cast<QVBoxLayout*>(tempos->layout());
    addCampo(temposLayout, QStringLiteral("offline_seconds"), tr("Offline (segundos)"), {},
             tr("Tempo sem sinal para marcar conexão offline"));
    addCampo(temposLayout, QStringLiteral("ocorrencia_desconexao_seconds"),
             tr("Ocorrência desconexão (segundos)"), {},
             tr("Atraso antes de abrir ocorrência por desconexão"));
    addCampo(temposLayout, QStringLiteral("ocorrencia_espera_minutes"), tr("Espera padrão (minutos)"), {},
             tr("Tempo sugerido ao colocar ocorrência em espera"));
    // Parented to m_servidor but placed in the receptor layout, below the busy bar and the failure
    // card.
    receptorLayout->addWidget(m_servidorCampos);
    // The server save button stays outside the fields container, so it stays visible and render()
    // disables it until a load succeeds.
    m_salvarServidor =
        new BusyButton(tr("Salvar configuração do servidor"), QStringLiteral("filled"), m_servidor);
    m_salvarServidor->setLeadingIcon(QStringLiteral("save"));
    m_salvarServidor->setObjectName(QStringLiteral("configSalvarServidor"));
    m_salvarServidor->setMinimumHeight(44);
    connect(m_salvarServidor, &QPushButton::clicked, this,
            [this] { detach(_salvarServidor(), "config: save server"); });
    servidor->addWidget(m_salvarServidor);
    QLabel* aviso = makeLabel(
        tr("Após mudar a porta API:\n1. Reinicie KorvaServer.exe\n2. Abra a nova porta no firewall\n"
           "3. Se usar Caddy: reverse_proxy localhost:PORTA\n\nPortas Intelbras/JFL e timeouts: "
           "aplicados imediatamente ao salvar."),
        AppTheme::font(TypeStyle::bodyMedium), colors.onInfoContainer, m_servidor);
    aviso->setObjectName(QStringLiteral("configAvisoApi"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 12px 16px; }")
                             .arg(AppTheme::css(colors.infoContainer)));
    servidor->addWidget(aviso);
    layout->addWidget(m_servidor);

    m_naoAdmin = new QWidget(column);
    m_naoAdmin->setObjectName(QStringLiteral("configServidorNaoAdmin"));
    auto* naoAdmin = new QVBoxLayout(m_naoAdmin);
    naoAdmin->setContentsMargins(0, 0, 0, 0);
    secaoLiveConfig(naoAdmin, m_naoAdmin, tr("Servidor"),
                    tr("Somente administradores podem alterar portas e timeouts do receptor."));
    layout->addWidget(m_naoAdmin);

    // E-mail and SMS: administrators only.
    m_comunicacao = secaoLiveConfig(
        layout, column, tr("Comunicação — SMS e E-mail (admin)"),
        tr("SMTP para e-mail e gateway SMS via HTTP POST (JSON). Credenciais ficam no config.json "
           "do servidor."));
    m_comunicacao->setObjectName(QStringLiteral("configComunicacao"));
    auto* comunicacao = static_cast<QVBoxLayout*>(m_comunicacao->layout());
    m_comunicacaoCarregando = barra(m_comunicacao);
    m_comunicacaoCarregando->setObjectName(QStringLiteral("configComunicacaoCarregando"));
    comunicacao->addWidget(m_comunicacaoCarregando);
    m_comunicacaoFalha = falhaDeCarga(m_comunicacao, QStringLiteral("configComunicacaoFalha"), [this] {
        detach(_loadComunicacao(), "config: load communication again");
    });
    comunicacao->addWidget(m_comunicacaoFalha);
    m_comunicacaoCampos = new QWidget(m_comunicacao);
    auto* com = new QVBoxLayout(m_comunicacaoCampos);
    com->setContentsMargins(0, 0, 0, 0);
    com->setSpacing(10);
    addChave(com, QStringLiteral("smtp_enabled"), tr("E-mail (SMTP) habilitado"));
    addCampo(com, QStringLiteral("smtp_host"), tr("Host SMTP"), QStringLiteral("smtp.exemplo.com.br"));
    auto* portaTls = new QHBoxLayout;
    auto* porta = new QVBoxLayout;
    addCampo(porta, QStringLiteral("smtp_port"), tr("Porta SMTP"));
    portaTls->addLayout(porta, 1);
    auto* tls = new QVBoxLayout;
    tls->addStretch(1);
    addChave(tls, QStringLiteral("smtp_tls"), tr("TLS"));
    portaTls->addLayout(tls);
    com->addLayout(portaTls);
    addCampo(com, QStringLiteral("smtp_user"), tr("Usuário SMTP"));
    // Masked entry; its helper text tells the user that an empty field keeps the server's
    // password.
    addCampo(com, QStringLiteral("smtp_password"), tr("Senha SMTP"), {},
             tr("Deixe em branco para manter a senha atual"))
        ->setPassword(true);
    addCampo(com, QStringLiteral("smtp_from"), tr("Remetente (From)"));
    com->addWidget(makeDivider(m_comunicacaoCampos));
    addChave(com, QStringLiteral("sms_enabled"), tr("SMS (HTTP) habilitado"));
    addCampo(com, QStringLiteral("sms_api_url"), tr("URL da API SMS"),
             QStringLiteral("https://sms.exemplo.com.br/api/enviar"),
             tr("POST JSON: numero, mensagem, remetente (+ aliases to/message/from)"));
    addCampo(com, QStringLiteral("sms_api_key"), tr("Chave API SMS"), {},
             tr("Deixe em branco para manter a chave atual"))
        ->setPassword(true);
    addCampo(com, QStringLiteral("sms_sender"), tr("Remetente SMS"));
    // The communication save button sits inside the fields container, so it hides with them
    // instead of being disabled.
    m_salvarComunicacao =
        new BusyButton(tr("Salvar comunicação"), QStringLiteral("filled"), m_comunicacaoCampos);
    m_salvarComunicacao->setLeadingIcon(QStringLiteral("send"));
    m_salvarComunicacao->setObjectName(QStringLiteral("configSalvarComunicacao"));
    m_salvarComunicacao->setMinimumHeight(44);
    connect(m_salvarComunicacao, &QPushButton::clicked, this,
            [this] { detach(_salvarComunicacao(), "config: save communication"); });
    com->addWidget(m_salvarComunicacao);
    comunicacao->addWidget(m_comunicacaoCampos);
    // ImhDigitsOnly is only a hint to input methods; the numbers are really checked by _checkPort,
    // _checkSeconds and the SMTP port parsing.
    for (const char* numerico : {"intelbras_port", "jfl_port", "api_port", "offline_seconds",
                                 "ocorrencia_desconexao_seconds", "ocorrencia_espera_minutes", "smtp_port"})
        m_campos.value(QLatin1String(numerico))->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Values in place before the first load; _applyComunicacao overwrites both.
    m_campos.value(QStringLiteral("smtp_port"))->lineEdit()->setText(QStringLiteral("587"));
    m_chaves.value(QStringLiteral("smtp_tls"))->setChecked(true);

    m_statusTexto = makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium), colors.primaryText, column);
    m_statusTexto->setObjectName(QStringLiteral("configStatus"));
    m_statusTexto->setWordWrap(true);
    m_statusTexto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusTexto->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px;"
                       " padding: 12px 16px; }")
            .arg(AppTheme::css(colors.secondaryBackground), AppTheme::css(colors.outlineVariant)));
    layout->addWidget(m_statusTexto);

    // How this console reaches the server.
    QWidget* seguranca = secaoLiveConfig(layout, column, tr("Segurança"), {});
    auto* segurancaLayout = static_cast<QVBoxLayout*>(seguranca->layout());
    // The HTTPS row is chosen once, here; a later change of base URL does not redraw it.
    const bool https = AppConfig::parseBaseUrl(services().baseUrl()).https;
    segurancaLayout->addWidget(
        https ? linhaSeguranca(seguranca, QStringLiteral("lock"), StateColors::green, tr("HTTPS ativo"),
                               tr("Comunicação criptografada com o servidor."), QStringLiteral("configHttps"))
              : linhaSeguranca(seguranca, QStringLiteral("lock_open"), StateColors::orange,
                               tr("Conexão HTTP"), tr("Recomendado HTTPS em produção (Caddy na porta 443)."),
                               QStringLiteral("configHttps")));
    segurancaLayout->addWidget(
        linhaSeguranca(seguranca, QStringLiteral("vpn_key"), StateColors::blue, tr("Autenticação JWT"),
                       tr("Login com token de acesso + refresh automático."), QStringLiteral("configJwt")));
    layout->addStretch(1);

    connect(&services(), &AppServices::changed, this, &LiveConfigPage::render);
    render();
    // Both at once: neither waits for the other.
    detach(_loadServer(), "config: load server");
    detach(_loadComunicacao(), "config: load communication");
}

LiveConfigPage::~LiveConfigPage() = default;

// Non-admins and a page not currently shown skip the reload.
void LiveConfigPage::refresh() {
    if (!isAdmin() || !isShownPage())
        return;
    detach(_loadServer(), "config: reload server");
    detach(_loadComunicacao(), "config: reload communication");
}

void LiveConfigPage::themeChanged() {
    // Typed values (and secrets) are kept: redraw instead of building again.
    update();
}

bool LiveConfigPage::isAdmin() const {
    // No signed-in user counts as not admin.
    return services().me() && services().me()->admin;
}

// Registers the field under key; QHash::insert replaces an earlier field with the same key. The
// line edit is named "config_" + key.
TextField* LiveConfigPage::addCampo(QVBoxLayout* layout, const QString& key, const QString& label,
                                    const QString& hint, const QString& helper) {
    auto* field = new TextField(label, layout->parentWidget());
    field->lineEdit()->setObjectName(QStringLiteral("config_") + key);
    if (!hint.isEmpty())
        field->setHint(hint);
    if (!helper.isEmpty())
        field->setHelperText(helper);
    layout->addWidget(field);
    m_campos.insert(key, field);
    return field;
}

// Same registration for switches, in m_chaves; the label is the switch's buddy and accessible
// name.
ToggleSwitch* LiveConfigPage::addChave(QVBoxLayout* layout, const QString& key, const QString& label) {
    auto* row = new QHBoxLayout;
    QLabel* texto = makeLabel(label, AppTheme::font(TypeStyle::bodyLarge), AppTheme::current().primaryText,
                              layout->parentWidget());
    row->addWidget(texto, 1);
    auto* toggle = new ToggleSwitch(layout->parentWidget());
    toggle->setObjectName(QStringLiteral("config_") + key);
    toggle->setAccessibleName(label);
    texto->setBuddy(toggle);
    row->addWidget(toggle);
    layout->addLayout(row);
    m_chaves.insert(key, toggle);
    return toggle;
}

void LiveConfigPage::render() {
    const bool admin = isAdmin();
    m_atualizar->setVisible(admin);
    m_servidor->setVisible(admin);
    m_naoAdmin->setVisible(!admin);
    m_comunicacao->setVisible(admin);
    m_servidorCarregando->setVisible(m_loadingServer);
    // Fields show only after a successful load; the failure card shows in the other finished case,
    // so exactly one of bar, fields and failure card is visible per section.
    m_servidorCampos->setVisible(!m_loadingServer && m_servidorCarregado);
    m_servidorFalha->setVisible(!m_loadingServer && !m_servidorCarregado);
    // After setBusy, which enables a button that is not busy.
    m_salvarServidor->setBusy(m_salvandoServidor);
    // Saving is allowed only with loaded data and no load or save running, which keeps the
    // defaults in the fields from being sent.
    m_salvarServidor->setEnabled(!m_loadingServer && !m_salvandoServidor && m_servidorCarregado);
    m_comunicacaoCarregando->setVisible(m_loadingComunicacao);
    m_comunicacaoCampos->setVisible(!m_loadingComunicacao && m_comunicacaoCarregada);
    m_comunicacaoFalha->setVisible(!m_loadingComunicacao && !m_comunicacaoCarregada);
    m_salvarComunicacao->setBusy(m_salvandoComunicacao);
    mostrarSomenteLeitura(m_portasEscuta, m_listenPorts);
    mostrarSomenteLeitura(m_bind, m_bindHost);
    mostrarSomenteLeitura(m_bindApi, m_apiBindHost);
    m_statusTexto->setText(m_status);
    m_statusTexto->setVisible(!m_status.isEmpty());
}

// Stores the text and redraws at once; the _check* helpers instead set m_status without drawing
// and leave render() to their caller.
void LiveConfigPage::setStatus(const QString& text) {
    m_status = text;
    render();
}

// An API error becomes the status text with the server's message; any other failure goes to the
// snack bar. That branch calls render() itself because only setStatus redraws, and the saving flag
// has already been cleared.
void LiveConfigPage::showFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        setStatus(error.message());
    } catch (...) {
        render();
        snackBar().showError(errorText(failure));
    }
}

void LiveConfigPage::_applyServer(const nlohmann::json& config) {
    // A key missing from the config shows the table's number, e.g. no "jfl_port" puts "9876" in
    // the JFL field.
    for (const Padrao& p : kPadroesServidor)
        m_campos.value(QLatin1String(p.key))
            ->lineEdit()
            ->setText(textOr(config, p.key, QString::number(p.value)));
    m_bindHost = textOr(config, "bind_host", QString());
    m_apiBindHost = textOr(config, "api_bind_host", QString());
    m_listenPorts = textOr(config, "listen_ports_label", QString());
}

// Switches follow exact JSON booleans: smtp_enabled and sms_enabled are on only for true, so a
// missing key or the string "true" leaves them off. smtp_tls is on unless the value is exactly
// false, so a missing key turns it on.
void LiveConfigPage::_applyComunicacao(const nlohmann::json& config) {
    const auto flag = [&config](const char* key) {
        return payload::member(config, key) == nlohmann::json(true);
    };
    m_chaves.value(QStringLiteral("smtp_enabled"))->setChecked(flag("smtp_enabled"));
    m_chaves.value(QStringLiteral("smtp_tls"))
        ->setChecked(payload::member(config, "smtp_tls") != nlohmann::json(false));
    m_chaves.value(QStringLiteral("sms_enabled"))->setChecked(flag("sms_enabled"));
    for (const char* key : {"smtp_host", "smtp_user", "smtp_from", "sms_api_url", "sms_sender"})
        m_campos.value(QLatin1String(key))->lineEdit()->setText(textOr(config, key, QString()));
    m_campos.value(QStringLiteral("smtp_port"))
        ->lineEdit()
        ->setText(textOr(config, "smtp_port", QStringLiteral("587")));
    // The server never returns the secrets: what was typed is gone after every load or save.
    m_campos.value(QStringLiteral("smtp_password"))->lineEdit()->clear();
    m_campos.value(QStringLiteral("sms_api_key"))->lineEdit()->clear();
}

// The first render shows the busy bar and disables the save button while the request is out.
QCoro::Task<> LiveConfigPage::_loadServer() {
    const ShownGuard shown(this);
    AppServices& app = services();
    m_loadingServer = true;
    render();
    nlohmann::json config;
    std::exception_ptr failure;
    try {
        config = co_await app.fetchServerConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    // Page hidden or destroyed while waiting: its widgets are not touched.
    if (!shown)
        co_return;
    // Defaults in the fields would be saved over the server's real settings: nothing is shown.
    m_loadingServer = false;
    // The flag reflects the last attempt only: a failed reload after a good load hides the fields
    // and disables saving again.
    m_servidorCarregado = !failure;
    if (failure)
        m_servidorFalha->setTitle(tr("Não foi possível carregar a configuração do servidor: ") +
                                  errorText(failure));
    else
        _applyServer(config);
    render();
}

QCoro::Task<> LiveConfigPage::_loadComunicacao() {
    const ShownGuard shown(this);
    AppServices& app = services();
    m_loadingComunicacao = true;
    render();
    nlohmann::json config;
    std::exception_ptr failure;
    try {
        config = co_await app.fetchComunicacaoConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    m_loadingComunicacao = false;
    m_comunicacaoCarregada = !failure;
    if (failure)
        m_comunicacaoFalha->setTitle(tr("Não foi possível carregar a configuração de comunicação: ") +
                                     errorText(failure));
    else
        _applyComunicacao(config);
    render();
}

// The text is trimmed and must be a whole number from 1024 to 65535: " 80 " becomes 80 and is
// refused, while "9884" passes.
std::optional<int> LiveConfigPage::_checkPort(const QString& key, const QString& label) {
    bool ok = false;
    const int value = m_campos.value(key)->text().trimmed().toInt(&ok);
    if (!ok || value < 1024 || value > 65535) {
        m_status = label + tr(" inválida (1024–65535).");
        return std::nullopt;
    }
    return value;
}

// Same checks for a count from 1 up to maximum; on failure only m_status is set.
std::optional<int> LiveConfigPage::_checkSeconds(const QString& key, const QString& label, int maximum) {
    bool ok = false;
    const int value = m_campos.value(key)->text().trimmed().toInt(&ok);
    if (!ok || value < 1 || value > maximum) {
        m_status = label + tr(" inválido (1–") + QString::number(maximum) + QStringLiteral(").");
        return std::nullopt;
    }
    return value;
}

QCoro::Task<> LiveConfigPage::_salvarServidor() {
    const ShownGuard shown(this);
    // A save already running or a section that never loaded makes the click do nothing.
    if (m_salvandoServidor || !m_servidorCarregado)
        co_return;
    // Every field is checked: the message of the last failing one stays.
    const std::optional<int> intelbras = _checkPort(QStringLiteral("intelbras_port"), tr("Porta Intelbras"));
    const std::optional<int> jfl = _checkPort(QStringLiteral("jfl_port"), tr("Porta JFL"));
    const std::optional<int> api = _checkPort(QStringLiteral("api_port"), tr("Porta API"));
    const std::optional<int> offline = _checkSeconds(QStringLiteral("offline_seconds"), tr("Tempo offline"));
    const std::optional<int> desconexao =
        _checkSeconds(QStringLiteral("ocorrencia_desconexao_seconds"), tr("Tempo ocorrência desconexão"));
    const std::optional<int> espera =
        _checkSeconds(QStringLiteral("ocorrencia_espera_minutes"), tr("Espera padrão (minutos)"), 1440);
    // render() is needed here because the check helpers wrote m_status without drawing.
    if (!intelbras || !jfl || !api || !offline || !desconexao || !espera) {
        render();
        co_return;
    }
    // Both receivers listen on TCP, so the two ports must differ.
    if (*intelbras == *jfl) {
        setStatus(tr("Portas Intelbras e JFL não podem ser iguais."));
        co_return;
    }
    const nlohmann::json valores = {{"intelbras_port", *intelbras},
                                    {"jfl_port", *jfl},
                                    {"api_port", *api},
                                    {"offline_seconds", *offline},
                                    {"ocorrencia_desconexao_seconds", *desconexao},
                                    {"ocorrencia_espera_minutes", *espera}};
    AppServices& app = services();
    // The busy state is drawn before the request so a second click is ignored.
    m_salvandoServidor = true;
    render();
    std::optional<nlohmann::json> salvo;
    std::exception_ptr failure;
    try {
        salvo = co_await app.updateServerConfig(valores);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    m_salvandoServidor = false;
    // The values the server returned replace what was typed, so the fields show what it actually
    // stored.
    if (salvo) {
        _applyServer(*salvo);
        setStatus(
            tr("Configuração do servidor salva.") + QLatin1Char('\n') +
            tr("Portas TCP (Intelbras/JFL): aplicadas ao receptor em execução.") + QLatin1Char('\n') +
            tr("Se alterou a porta API (") + QString::number(*api) +
            tr("), reinicie KorvaServer.exe, atualize Caddy/firewall (reverse_proxy localhost:PORTA)."));
    } else {
        showFailure(failure);
    }
}

QCoro::Task<> LiveConfigPage::_salvarComunicacao() {
    const ShownGuard shown(this);
    if (m_salvandoComunicacao || !m_comunicacaoCarregada)
        co_return;
    bool ok = false;
    // Text that is not a number, an empty field included, falls back to 587. "abc" is sent as 587,
    // while "0" or "70000" are refused.
    int porta = m_campos.value(QStringLiteral("smtp_port"))->text().trimmed().toInt(&ok);
    if (!ok)
        porta = 587;
    if (porta < 1 || porta > 65535) {
        setStatus(tr("Porta SMTP inválida."));
        co_return;
    }
    const auto texto = [this](const char* key) {
        return m_campos.value(QLatin1String(key))->text().toStdString();
    };
    const auto chave = [this](const char* key) { return m_chaves.value(QLatin1String(key))->isChecked(); };
    // AppServices trims the texts and leaves out an empty secret (the server keeps its own).
    const nlohmann::json campos = {{"smtp_enabled", chave("smtp_enabled")},
                                   {"smtp_host", texto("smtp_host")},
                                   {"smtp_port", porta},
                                   {"smtp_user", texto("smtp_user")},
                                   {"smtp_from", texto("smtp_from")},
                                   {"smtp_tls", chave("smtp_tls")},
                                   {"sms_enabled", chave("sms_enabled")},
                                   {"sms_api_url", texto("sms_api_url")},
                                   {"sms_sender", texto("sms_sender")},
                                   {"smtp_password", texto("smtp_password")},
                                   {"sms_api_key", texto("sms_api_key")}};
    AppServices& app = services();
    m_salvandoComunicacao = true;
    render();
    std::optional<nlohmann::json> salvo;
    std::exception_ptr failure;
    try {
        salvo = co_await app.updateComunicacaoConfig(campos);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    m_salvandoComunicacao = false;
    if (salvo) {
        // Applying the returned config also empties both secret fields.
        _applyComunicacao(*salvo);
        setStatus(tr("Configuração de comunicação salva no servidor."));
    } else {
        showFailure(failure);
    }
}

} // namespace korva
