/*
 * Shows the brand, a loading indicator, an optional notice of a restart after a crash or hang, and
 * the version line, then tries to resume the stored session after a delay. The one-shot timer
 * calls _continuar, which goes to the dashboard or the login screen depending on the restore
 * result. Any other result shows a retry message and the "Ir para o login" button, and the timer
 * is armed again with a growing delay. That button stops the timer, signs out and opens the login
 * screen, and m_trying keeps a second attempt from starting while one is running.
 */
#include "pages/telas_splash_logo_page/telas_splash_logo_page.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "components/brand_logo.h"
#include "components/loading_indicator.h"
#include "platform/clock.h"
#include "services/async.h"
#include "services/websocket_service.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/sign_out.h"
#include "shell/theme.h"
#include "shell/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// Three 8 x 8 dots, 8 apart: the first in the brand colour, the others at 30 %.
class Dots : public QWidget {
public:
    explicit Dots(QWidget* parent)
        : QWidget(parent) {
        // Three 8 px dots plus two 8 px gaps: 40 x 8.
        setFixedSize(8 * 3 + 8 * 2, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // The colour is read from the theme at each paint, so a theme change shows on the next
            // repaint.
            QColor color = AppTheme::current().primary;
            if (i > 0)
                color.setAlphaF(0.3f);
            painter.setBrush(color);
            // The dots sit at x 0, 16 and 32: each is 8 px wide with an 8 px gap after it.
            painter.drawEllipse(QRectF(i * 16, 0, 8, 8));
        }
    }
};

// A plain label with the given font and its text colour set through the WindowText palette role.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = plainLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}
} // namespace

TelasSplashLogoPage::TelasSplashLogoPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent)
    , m_timer(context.clock.createTimer()) {
    setObjectName(QStringLiteral("TelasSplashLogoPage"));
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(32, 0, 32, 32);
    layout->setSpacing(0);
    layout->addStretch(1);

    layout->addWidget(new BrandLogo(QStringLiteral("KORVA"), body()), 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    auto* indicatorRow = new QHBoxLayout;
    // 80 - 32 = 48 px on each side, on top of the 32 px page margins, puts the indicator 80 px
    // from the page edges.
    indicatorRow->setContentsMargins(80 - 32, 0, 80 - 32, 0);
    m_indicator = new LoadingIndicator(tr("Validando Token de Acesso..."), body());
    indicatorRow->addWidget(m_indicator);
    layout->addLayout(indicatorRow);
    layout->addSpacing(16);
    m_irParaLogin = new QPushButton(tr("Ir para o login"), body());
    m_irParaLogin->setObjectName(QStringLiteral("splashIrParaLogin"));
    m_irParaLogin->setProperty("variant", QStringLiteral("text"));
    m_irParaLogin->hide();
    layout->addWidget(m_irParaLogin, 0, Qt::AlignHCenter);
    // The button stays hidden until a restore attempt fails.
    connect(m_irParaLogin, &QPushButton::clicked, this,
            [this] { detach(_irParaLogin(), "splash: to the login"); });
    // The notice appears only when the context holds the crash time; restartedUnresponsive chooses
    // between the hang message and the crash message.
    if (const std::optional<QDateTime>& falha = context.restartedAfterCrash) {
        // The operator learns why the console came back by itself (the session is resumed as usual).
        const QString hora = falha->toLocalTime().toString(QStringLiteral("HH:mm"));
        QLabel* reiniciado =
            label(context.restartedUnresponsive
                      ? tr("O console parou de responder e foi reiniciado às %1").arg(hora)
                      : tr("O console foi reiniciado após uma falha às %1").arg(hora),
                  AppTheme::font(TypeStyle::bodyMedium, 600), StateColors::deepOrange, body());
        reiniciado->setObjectName(QStringLiteral("splashReiniciado"));
        reiniciado->setWordWrap(true);
        reiniciado->setAlignment(Qt::AlignHCenter);
        layout->addSpacing(8);
        // The whole width, centred text: a wrapped label squeezed to its first line's width loses the rest.
        layout->addWidget(reiniciado);
    }
    layout->addSpacing(24);
    layout->addWidget(new Dots(body()), 0, Qt::AlignHCenter);
    layout->addStretch(1);

    QLabel* seguro = label(tr("SISTEMA SEGURO"), AppTheme::font(TypeStyle::labelSmall),
                           AppTheme::color(TypeStyle::labelSmall), body());
    seguro->setObjectName(QStringLiteral("splashSeguro"));
    layout->addWidget(seguro, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(4);
    versionRow->addStretch(1);
    auto* verified = plainLabel(body());
    verified->setPixmap(Icons::pixmap(QStringLiteral("verified_user"), colors.success, 14));
    versionRow->addWidget(verified);
    QFont versionFont = AppTheme::font(TypeStyle::bodySmall);
    QLabel* version = label(QStringLiteral("KORVA v2.4.0"), versionFont, colors.secondaryText, body());
    version->setObjectName(QStringLiteral("splashVersion"));
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    layout->addLayout(versionRow);

    // Each timeout starts one restore attempt; the first comes `delay` (2 s) after the page is
    // built.
    connect(m_timer.get(), &ClockTimer::timeout, this,
            [this] { detach(_continuar(), "splash: session restore"); });
    m_timer->start(delay, true);
}

TelasSplashLogoPage::~TelasSplashLogoPage() = default;

QCoro::Task<> TelasSplashLogoPage::_continuar() {
    const ShownGuard shown(this);
    // Skipped when the page is not shown or an attempt is still running.
    if (!shown || m_trying)
        co_return;
    m_trying = true;
    AppServices& appServices = services();
    const AppServices::RestoreResult result = co_await appServices.tryRestoreSession();
    // If the page is gone after the await, it does not route, and m_trying stays set so the page
    // starts no other attempt.
    if (!shown)
        co_return;
    m_trying = false;
    if (result == AppServices::RestoreResult::Restored) {
        router().go(routes::dashboard);
    } else if (result == AppServices::RestoreResult::NoSession) {
        router().go(routes::login);
    } else {
        // Same rhythm as the real-time channel: 3, 6, 9, 12, then every 15 s.
        m_retryDelay = m_retryDelay ? WebSocketService::retryDelayAfter(*m_retryDelay)
                                    : WebSocketService::firstRetryDelay;
        m_indicator->setMessage(tr("Servidor indisponível — tentando novamente…"));
        m_irParaLogin->show();
        // Arms the timer again with the new delay; the message and the button stay until the page
        // leaves.
        m_timer->start(*m_retryDelay, true);
    }
}

QCoro::Task<> TelasSplashLogoPage::_irParaLogin() {
    const ShownGuard shown(this);
    // Stopped first, so a pending retry cannot fire while signing out.
    m_timer->stop();
    // The operator gives up on the stored session and signs in again.
    co_await signOut(context());
    // The login screen opens only if the page is still shown after signing out.
    if (shown)
        router().go(routes::login);
}

void TelasSplashLogoPage::paintEvent(QPaintEvent* event) {
    Page::paintEvent(event);
    // A soft top-to-bottom shade of the background, at half opacity.
    QPainter painter(this);
    // A gradient from primaryBackground to the same colour fully transparent, painted at half
    // opacity over what Page painted.
    QColor top = AppTheme::current().primaryBackground;
    QColor bottom = top;
    bottom.setAlpha(0);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setOpacity(0.5);
    painter.fillRect(rect(), gradient);
}

void TelasSplashLogoPage::mousePressEvent(QMouseEvent* event) {
    // A tap anywhere only takes the keyboard focus away.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The base handler still receives the press after the focus is cleared.
    Page::mousePressEvent(event);
}

} // namespace korva
