/*
 * Builds the sign-in card, centered in a scroll area: company slug, user and password fields, an
 * error line, the Entrar button and a sign-up link. Company and user are prefilled from the last
 * access, and the first empty field takes focus. Enter moves from field to field and, in the
 * password, starts the login just as the button does; m_busy keeps a second login from starting
 * while one runs. _login trims the three fields and awaits the service. It then goes to the
 * dashboard on success, or shows the error text and re-enables the controls.
 */
#include "pages/login_usu_rio_page/login_usu_rio_page.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/text_field.h"
#include "errors.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korva {

namespace {
// The stretches on both sides keep this fixed-width card centered at any window size.
constexpr int kCardWidth = 420;

} // namespace

LoginUsuRioPage::LoginUsuRioPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LoginUsuRioPage"));
    const AppColors& colors = AppTheme::current();

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* canvas = new QWidget(scroll);
    canvas->setProperty("transparent", true);
    scroll->setWidget(canvas);
    auto* centre = new QVBoxLayout(canvas);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch(1);

    auto* card = new QFrame(canvas);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setProperty("card", QStringLiteral("plain"));
    card->setFixedWidth(kCardWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 6);
    // The shadow alpha is 120 of 255 on a dark theme and 28 on a light one.
    shadow->setColor(QColor(0, 0, 0, colors.dark ? 120 : 28));
    card->setGraphicsEffect(shadow);
    // In a row of its own: a vertical layout would size the card's wrapped texts for the whole
    // window width, not the card's.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 28);
    layout->setSpacing(0);

    auto* shield = plainLabel(card);
    shield->setPixmap(Icons::pixmap(QStringLiteral("shield"), colors.primary, 48));
    shield->setAlignment(Qt::AlignCenter);
    layout->addWidget(shield);
    layout->addSpacing(12);
    auto* title = plainLabel(QStringLiteral("KORVA"), card);
    title->setObjectName(QStringLiteral("loginTitle"));
    QFont titleFont = AppTheme::font(TypeStyle::titleLarge, 700);
    // A fixed 22 px overrides the style's size for the title.
    titleFont.setPixelSize(22);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    setLabelColor(title, colors.primaryText);
    layout->addWidget(title);
    layout->addSpacing(2);
    auto* maker = plainLabel(QStringLiteral("Brenhold"), card);
    maker->setObjectName(QStringLiteral("loginMaker"));
    maker->setFont(AppTheme::font(TypeStyle::bodyMedium));
    maker->setAlignment(Qt::AlignCenter);
    setLabelColor(maker, colors.outline);
    layout->addWidget(maker);
    layout->addSpacing(28);

    m_empresa = new TextField(tr("Empresa"), card);
    m_empresa->lineEdit()->setObjectName(QStringLiteral("loginEmpresa"));
    m_empresa->setHelperText(tr("Identificador da sua central (slug)"));
    m_empresa->setHint(QStringLiteral("minha-central"));
    layout->addWidget(m_empresa);
    layout->addSpacing(16);
    m_usuario = new TextField(tr("Usuário"), card);
    m_usuario->lineEdit()->setObjectName(QStringLiteral("loginUsuario"));
    layout->addWidget(m_usuario);
    layout->addSpacing(16);
    m_senha = new TextField(tr("Senha"), card);
    m_senha->lineEdit()->setObjectName(QStringLiteral("loginSenha"));
    m_senha->setPassword(true);
    layout->addWidget(m_senha);

    layout->addSpacing(12);
    m_erro = plainLabel(card);
    m_erro->setObjectName(QStringLiteral("loginErro"));
    m_erro->setWordWrap(true);
    m_erro->setFont(AppTheme::font(TypeStyle::bodyMedium, 500));
    setLabelColor(m_erro, colors.error);
    // Stays hidden until setError receives non-empty text.
    m_erro->hide();
    layout->addWidget(m_erro);
    layout->addSpacing(12);

    m_entrar = new BusyButton(tr("Entrar"), QStringLiteral("filled"), card);
    m_entrar->setObjectName(QStringLiteral("loginEntrar"));
    m_entrar->setFixedHeight(44);
    layout->addWidget(m_entrar);
    layout->addSpacing(16);

    auto* hint = plainLabel(tr("Empresa e usuário do último acesso são preenchidos automaticamente."), card);
    hint->setObjectName(QStringLiteral("loginDica"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    QFont hintFont = AppTheme::font(TypeStyle::bodySmall);
    hint->setFont(hintFont);
    setLabelColor(hint, colors.outline);
    layout->addWidget(hint);
    layout->addSpacing(8);

    m_criarConta = new QPushButton(tr("Criar conta — nova empresa"), card);
    m_criarConta->setObjectName(QStringLiteral("loginCriarConta"));
    m_criarConta->setProperty("variant", QStringLiteral("text"));
    m_criarConta->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_criarConta, 0, Qt::AlignHCenter);

    // Enter moves on field by field and, in "Senha", starts the login.
    connect(m_empresa->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_usuario->lineEdit()->setFocus(); });
    connect(m_usuario->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_senha->lineEdit()->setFocus(); });
    // The m_busy check keeps Enter pressed during a login from starting a second one.
    connect(m_senha->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            detach(_login(), "login");
    });
    connect(m_entrar, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(_login(), "login");
    });
    connect(m_criarConta, &QPushButton::clicked, this, [this] { router().go(routes::signup); });

    _prefill();
}

LoginUsuRioPage::~LoginUsuRioPage() = default;

void LoginUsuRioPage::_prefill() {
    m_empresa->lineEdit()->setText(services().ultimaEmpresa());
    m_usuario->lineEdit()->setText(services().ultimoLogin());
    // The first empty field takes the keyboard.
    for (TextField* field : {m_empresa, m_usuario, m_senha}) {
        if (field->text().isEmpty()) {
            field->lineEdit()->setFocus();
            break;
        }
    }
}

void LoginUsuRioPage::setBusy(bool busy) {
    m_busy = busy;
    m_entrar->setBusy(busy);
    // The sign-up link is disabled while busy, together with the button's busy state.
    m_criarConta->setEnabled(!busy);
}

void LoginUsuRioPage::setError(const QString& text) {
    m_erro->setText(text);
    m_erro->setVisible(!text.isEmpty());
}

QCoro::Task<> LoginUsuRioPage::_login() {
    const ShownGuard shown(this);
    setBusy(true);
    // Clears the previous attempt's error before trying again.
    setError(QString());
    const QString login = m_usuario->text().trimmed();
    // The password is trimmed like the other fields, so leading or trailing spaces in it are
    // dropped.
    const QString senha = m_senha->text().trimmed();
    const QString empresa = m_empresa->text().trimmed();
    AppServices& appServices = services();
    QString error;
    bool entrou = false;
    try {
        co_await appServices.login(login, senha, empresa);
        entrou = true;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // If the page was left while waiting, nothing more is touched, not even the busy state.
    if (!shown)
        co_return;
    if (entrou) {
        // Returns without clearing busy, since the page is being left.
        router().go(routes::dashboard);
        co_return;
    }
    // An exception with empty text leaves the error line hidden but still re-enables the controls.
    if (!error.isEmpty())
        setError(error);
    setBusy(false);
}

} // namespace korva
