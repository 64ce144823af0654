/*
 * Builds a two-step signup form: first the company (name, slug, e-mail), then the administrator
 * (name, login, password). Each step is a painted header above a body, and a body's content shows
 * only while its step is current. One row of controls ("Continuar"/"Criar conta" and "Voltar") is
 * moved by setStep into the current step's body. Each edit of the slug starts an availability
 * check, and a counter drops answers that arrive late. The button checks step 0 before moving on
 * and step 1 before calling signup, which goes to the dashboard on success and otherwise shows the
 * error and enables the controls again.
 */
#include "pages/signup_page/signup_page.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/progress_ring.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "errors.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace korva {

namespace {
// Width cap of the form column in pixels; the column expands up to it inside the canvas margins.
constexpr int kSignupMaxWidth = 520;
// Left offset of a step's title and body content, leaving room for the 24 px circle and the
// connector line drawn beside them.
constexpr int kIndent = 36;

// A step's title with its number, or a check mark once the current step is past it.
class StepHeader : public QWidget {
public:
    StepHeader(int number, const QString& title, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
        , m_title(title) {
        setFixedHeight(40);
    }
    // Repaints at once: active or complete fills the circle with the primary colour, complete
    // swaps the number for a check mark, and active alone makes the title bolder and darker.
    void setState(bool active, bool complete) {
        m_active = active;
        m_complete = complete;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& colors = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 24 px circle centred in the fixed 40 px height: its top is (40 - 24) / 2 = 8.
        const QRectF circle(0, (height() - 24) / 2.0, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active || m_complete ? colors.primary : colors.outline);
        painter.drawEllipse(circle);
        if (m_complete) {
            // The 16 px check is offset by (24 - 16) / 2 = 4 to sit centred in the circle.
            painter.drawPixmap(circle.topLeft() + QPointF(4, 4),
                               Icons::pixmap(QStringLiteral("check"), Qt::white, 16, devicePixelRatioF()));
        } else {
            painter.setPen(Qt::white);
            painter.setFont(AppTheme::font(TypeStyle::bodySmall, 600));
            painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        }
        painter.setPen(m_active ? colors.primaryText : colors.secondaryText);
        painter.setFont(AppTheme::font(TypeStyle::titleMedium, m_active ? 600 : 500));
        painter.drawText(QRect(kIndent, 0, width() - kIndent, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_title);
    }

private:
    int m_number;
    QString m_title;
    bool m_active = false;
    bool m_complete = false;
};

// The body of a step: a vertical connector on the left, the content indented beside it.
class StepBody : public QWidget {
public:
    StepBody(bool connector, QWidget* parent)
        : QWidget(parent)
        , m_connector(connector) {
        // With a connector the body keeps at least 16 px so the line stays visible between
        // headers; without one it may collapse to nothing.
        setMinimumHeight(connector ? 16 : 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_connector)
            return;
        QPainter painter(this);
        // A 2 px line at x 11, under the centre of the 24 px circle above, inset 4 px at top and
        // bottom.
        painter.fillRect(QRect(11, 4, 2, height() - 8), AppTheme::current().outlineVariant);
    }

private:
    bool m_connector;
};

// Creates a labelled field owned by parent, names its line edit and appends it to layout.
TextField* field(const QString& label, const QString& objectName, QWidget* parent, QVBoxLayout* layout) {
    auto* f = new TextField(label, parent);
    f->lineEdit()->setObjectName(objectName);
    layout->addWidget(f);
    return f;
}
} // namespace

SignupPage::SignupPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("SignupPage"));
    const AppColors& colors = AppTheme::current();
    TopBar* bar = setupFrame(tr("Criar conta"), Leading::Back);
    connect(bar, &TopBar::backClicked, this, [this] { router().go(routes::login); });

    // A scroll area holds a transparent canvas whose horizontal layout centres the width-capped
    // column; the steps stack in it with no spacing.
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* canvas = new QWidget(scroll);
    canvas->setProperty("transparent", true);
    scroll->setWidget(canvas);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(24, 32, 24, 32);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(kSignupMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Step 0: the company.
    auto* header0 = new StepHeader(1, tr("Sua empresa"), column);
    m_header0 = header0;
    layout->addWidget(header0);
    // Only the first body draws the connector, so the line runs from step 1's header down to step
    // 2's.
    auto* body0 = new StepBody(true, column);
    m_stepBody0 = body0;
    auto* body0Layout = new QVBoxLayout(body0);
    body0Layout->setContentsMargins(kIndent, 8, 0, 16);
    m_content0 = new QWidget(body0);
    auto* content0 = new QVBoxLayout(m_content0);
    content0->setContentsMargins(0, 0, 0, 0);
    content0->setSpacing(16);
    m_nomeEmpresa = field(tr("Nome da empresa"), QStringLiteral("signupNomeEmpresa"), m_content0, content0);
    m_slug = field(tr("Identificador (slug)"), QStringLiteral("signupSlug"), m_content0, content0);
    m_slug->setHelperText(tr("Usado no login — letras minúsculas e hífen"));
    m_slug->setHint(QStringLiteral("minha-central"));
    // The slug status is an action at the trailing edge of the slug edit; it stays hidden until a
    // check reports available or taken.
    m_slugStatus = new QAction(m_slug->lineEdit());
    m_slugStatus->setObjectName(QStringLiteral("signupSlugStatus"));
    m_slugStatus->setVisible(false);
    m_slug->lineEdit()->addAction(m_slugStatus, QLineEdit::TrailingPosition);
    m_email = field(tr("E-mail"), QStringLiteral("signupEmail"), m_content0, content0);
    body0Layout->addWidget(m_content0);
    layout->addWidget(body0);

    // Step 1: the administrator.
    auto* header1 = new StepHeader(2, tr("Administrador"), column);
    m_header1 = header1;
    layout->addWidget(header1);
    auto* body1 = new StepBody(false, column);
    m_stepBody1 = body1;
    auto* body1Layout = new QVBoxLayout(body1);
    body1Layout->setContentsMargins(kIndent, 8, 0, 16);
    m_content1 = new QWidget(body1);
    auto* content1 = new QVBoxLayout(m_content1);
    content1->setContentsMargins(0, 0, 0, 0);
    content1->setSpacing(16);
    m_nomeAdmin = field(tr("Seu nome"), QStringLiteral("signupNomeAdmin"), m_content1, content1);
    m_login = field(tr("Usuário de login"), QStringLiteral("signupLogin"), m_content1, content1);
    m_senha = field(tr("Senha (mín. 6 caracteres)"), QStringLiteral("signupSenha"), m_content1, content1);
    m_senha->setPassword(true);
    m_erro = plainLabel(m_content1);
    m_erro->setObjectName(QStringLiteral("signupErro"));
    m_erro->setWordWrap(true);
    m_erro->setFont(AppTheme::font(TypeStyle::bodyMedium, 500));
    setLabelColor(m_erro, colors.error);
    m_erro->hide();
    content1->addWidget(m_erro);
    m_progress = new ProgressRing(28, m_content1);
    m_progress->hide();
    content1->addWidget(m_progress, 0, Qt::AlignHCenter);
    body1Layout->addWidget(m_content1);
    layout->addWidget(body1);
    // The stretch keeps both steps at the top when the column is taller than its content.
    layout->addStretch(1);

    // The controls under the current step.
    auto* controls = new QWidget(body0);
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 8, 0, 0);
    controlsLayout->setSpacing(8);
    m_continuar = new BusyButton(tr("Continuar"), QStringLiteral("filled"), controls);
    m_continuar->setObjectName(QStringLiteral("signupContinuar"));
    m_continuar->setFixedHeight(40);
    controlsLayout->addWidget(m_continuar);
    m_voltar = new QPushButton(tr("Voltar"), controls);
    m_voltar->setObjectName(QStringLiteral("signupVoltar"));
    m_voltar->setProperty("variant", QStringLiteral("text"));
    m_voltar->setCursor(Qt::PointingHandCursor);
    controlsLayout->addWidget(m_voltar);
    controlsLayout->addStretch(1);
    body0Layout->addWidget(controls);

    // Every change to the slug starts a new check; the counter in _checkSlug drops answers for
    // older text.
    connect(m_slug->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { detach(_checkSlug(text), "signup: slug check"); });
    // In step 0 the button only advances, and only when step 0 is valid; in step 1 it starts
    // signup unless one is already running or step 1 fails validation.
    connect(m_continuar, &QPushButton::clicked, this, [this] {
        if (m_step == 0)
            _continuar();
        else if (!m_busy && step1Valid())
            detach(_criarConta(), "signup");
    });
    // Going back keeps everything typed in both steps.
    connect(m_voltar, &QPushButton::clicked, this, [this] { setStep(0); });
    // Enter moves through the fields of a step and then acts like its button.
    const QList<TextField*> order = {m_nomeEmpresa, m_slug, m_email, m_nomeAdmin, m_login, m_senha};
    for (int i = 0; i < order.size(); ++i) {
        QLineEdit* edit = order.at(i)->lineEdit();
        // Indexes 2 (e-mail) and 5 (password) end their steps: Enter there clicks the main button,
        // and Enter anywhere else focuses the next field. For example, Enter in the slug focuses
        // the e-mail, and Enter in the e-mail clicks "Continuar".
        const bool lastOfStep = i == 2 || i == 5;
        QLineEdit* next = lastOfStep ? nullptr : order.at(i + 1)->lineEdit();
        connect(edit, &QLineEdit::returnPressed, this, [this, next] {
            if (next)
                next->setFocus();
            else
                m_continuar->click();
        });
    }

    // Sets the headers, visibility, controls and focus for the first step.
    setStep(0);
}

SignupPage::~SignupPage() = default;

// Needs a slug of at least 3 trimmed characters, a company name of at least 2, an e-mail
// containing '@', and a slug not known to be taken; an Unknown slug (check pending or failed)
// passes.
bool SignupPage::step0Valid() const {
    return m_slug->text().trimmed().size() >= 3 && m_nomeEmpresa->text().trimmed().size() >= 2 &&
           m_email->text().contains(u'@') && m_slugState != SlugState::Taken;
}

bool SignupPage::step1Valid() const {
    // The password length counts untrimmed characters, so spaces count toward the 6.
    return m_nomeAdmin->text().trimmed().size() >= 2 && m_login->text().trimmed().size() >= 3 &&
           m_senha->text().size() >= 6;
}

void SignupPage::_continuar() {
    // An invalid step 0 stays put with no message.
    if (step0Valid())
        setStep(1);
}

void SignupPage::setStep(int step) {
    m_step = step;
    // The first header shows as complete once past it; the second never does.
    static_cast<StepHeader*>(m_header0)->setState(step == 0, step > 0);
    static_cast<StepHeader*>(m_header1)->setState(step == 1, false);
    m_content0->setVisible(step == 0);
    m_content1->setVisible(step == 1);
    m_continuar->setLabel(step == 0 ? tr("Continuar") : tr("Criar conta"));
    m_voltar->setVisible(step == 1);
    // The controls sit under the current step's content.
    QWidget* controls = m_continuar->parentWidget();
    QWidget* target = step == 0 ? m_stepBody0 : m_stepBody1;
    if (controls->parentWidget() != target) {
        controls->setParent(target);
        target->layout()->addWidget(controls);
        controls->show();
    }
    (step == 0 ? m_nomeEmpresa : m_nomeAdmin)->lineEdit()->setFocus();
}

void SignupPage::setSlugState(SlugState state) {
    m_slugState = state;
    const AppColors& colors = AppTheme::current();
    switch (state) {
    case SlugState::Unknown:
        m_slugStatus->setVisible(false);
        // The action's data mirrors the state as text; an Unknown state also hides the icon.
        m_slugStatus->setData(QStringLiteral("unknown"));
        break;
    case SlugState::Available:
        m_slugStatus->setIcon(Icons::icon(QStringLiteral("check_circle"), colors.success));
        m_slugStatus->setToolTip(tr("Disponível"));
        m_slugStatus->setData(QStringLiteral("available"));
        m_slugStatus->setVisible(true);
        break;
    case SlugState::Taken:
        m_slugStatus->setIcon(Icons::icon(QStringLiteral("cancel"), colors.error));
        m_slugStatus->setToolTip(tr("Indisponível"));
        m_slugStatus->setData(QStringLiteral("taken"));
        m_slugStatus->setVisible(true);
        break;
    }
    // The "invalid" property feeds the style sheet. Unpolishing and polishing make the style read
    // it again, since a property change alone does not restyle the widget.
    m_slug->lineEdit()->setProperty("invalid", state == SlugState::Taken);
    m_slug->lineEdit()->style()->unpolish(m_slug->lineEdit());
    m_slug->lineEdit()->style()->polish(m_slug->lineEdit());
}

void SignupPage::setBusy(bool busy) {
    // Disables both buttons and shows the ring while signup runs; the click handler also checks
    // m_busy.
    m_busy = busy;
    m_continuar->setEnabled(!busy);
    m_voltar->setEnabled(!busy);
    m_progress->setVisible(busy);
}

void SignupPage::setError(const QString& text) {
    m_erro->setText(text);
    // Empty text hides the label, so setError(QString()) clears the error.
    m_erro->setVisible(!text.isEmpty());
}

QCoro::Task<> SignupPage::_checkSlug(QString typed) {
    const ShownGuard shown(this);
    // Each call takes a new number, and only the call holding the latest number applies its
    // answer. For example, typing "abc" then "abcd" gives checks 1 and 2; if check 1 answers last,
    // its answer is dropped.
    const quint64 check = ++m_slugCheck;
    const QString slug = typed.trimmed();
    // Fewer than 3 trimmed characters counts as taken at once, with no request, so the field shows
    // invalid and step 0 fails.
    if (slug.size() < 3) {
        setSlugState(SlugState::Taken);
        co_return;
    }
    AppServices& app = services();
    SlugState state = SlugState::Unknown;
    try {
        // Any exception from the request leaves the state Unknown, which does not block step 0.
        const bool disponivel = co_await app.slugDisponivel(slug);
        state = disponivel ? SlugState::Available : SlugState::Taken;
    } catch (const std::exception&) {
        // A failed check never blocks: the slug stays unknown.
        state = SlugState::Unknown;
    }
    // The answer is dropped if the page is no longer shown or a newer check has started.
    if (!shown || check != m_slugCheck)
        co_return;
    setSlugState(state);
}

QCoro::Task<> SignupPage::_criarConta() {
    const ShownGuard shown(this);
    // Clears the previous error and locks the controls before the request.
    setBusy(true);
    setError(QString());
    AppServices& appServices = services();
    AppServices::NovaEmpresa dados;
    // The texts are sent as typed, without trimming.
    dados.slug = m_slug->text();
    dados.nomeEmpresa = m_nomeEmpresa->text();
    dados.email = m_email->text();
    dados.nomeAdmin = m_nomeAdmin->text();
    dados.login = m_login->text();
    dados.senha = m_senha->text();
    QString error;
    bool opened = false;
    try {
        co_await appServices.signup(dados);
        opened = true;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // After the await the page may be gone; then nothing is touched.
    if (!shown)
        co_return;
    if (opened) {
        // On success the page leaves for the dashboard and stays busy.
        router().go(routes::dashboard);
        co_return;
    }
    // On failure the error text shows and the controls unlock for another try.
    setError(error);
    setBusy(false);
}

} // namespace korva
