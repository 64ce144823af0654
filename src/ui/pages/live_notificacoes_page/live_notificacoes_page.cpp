/*
 * Builds a single column of setting rows, each made by linha from an optional icon, a title, a
 * subtitle and an optional trailing switch. The notification and vibration switches mirror values
 * held by AppServices. render copies those values in with signals blocked, and a user toggle calls
 * the matching setter only when the value differs, showing failures in the snack bar. The
 * autostart row exists only when the context provides an autostart service. Its switch is read
 * from that service on construction, on every show and after each change attempt. The push status
 * is refreshed once, at construction.
 */
#include "pages/live_notificacoes_page/live_notificacoes_page.h"

#include "app_state/app_services.h"
#include "components/snack_bar.h"
#include "components/toggle_switch.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "platform/autostart.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korva {

namespace {
// One line of the list: an optional icon, a title, a subtitle and, at the end, `trailing`.
QWidget* linha(QWidget* parent, const QString& icon, const QColor& iconColor, const QString& titulo,
               const QString& subtitulo, QWidget* trailing = nullptr) {
    // Each row gets 10 px above and below, and 16 px between icon, texts and trailing widget.
    const AppColors& colors = AppTheme::current();
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 10, 0, 10);
    l->setSpacing(16);
    // With an empty icon name no label is added, so the texts start at the left edge.
    if (!icon.isEmpty()) {
        auto* i = plainLabel(row);
        i->setPixmap(Icons::pixmap(icon, iconColor, 24, row->devicePixelRatioF()));
        l->addWidget(i, 0, Qt::AlignTop);
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* t = makeLabel(titulo, AppTheme::font(TypeStyle::bodyLarge), colors.primaryText, row);
    textos->addWidget(t);
    QLabel* s = makeLabel(subtitulo, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, row);
    s->setWordWrap(true);
    textos->addWidget(s);
    l->addLayout(textos, 1);
    if (trailing) {
        // The trailing widget is moved into the row, and the title becomes its buddy label.
        trailing->setParent(row);
        t->setBuddy(trailing);
        l->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

LiveNotificacoesPage::LiveNotificacoesPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveNotificacoesPage"));
    setupFrame(tr("Notificações e Alertas"));
    const AppColors& colors = AppTheme::current();
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body());
    outer->addWidget(scroll);
    QVBoxLayout* layout = scrollingColumn(scroll, 760);
    QWidget* column = layout->parentWidget();
    layout->setSpacing(0);

    layout->addWidget(linha(column, QStringLiteral("volume_up"), colors.primary, tr("Som de ocorrências"),
                            tr("Configure o alarme sonoro em Configurações → Alarme de ocorrências.")));
    layout->addWidget(makeDivider(column));
    layout->addWidget(linha(column, QStringLiteral("notifications_active"), colors.primary,
                            tr("Alertas em tempo real"),
                            tr("WebSocket com app aberto + push Firebase com app fechado.")));

    m_notificacoes = new ToggleSwitch;
    m_notificacoes->setObjectName(QStringLiteral("notificacoesLocais"));
    m_notificacoes->setAccessibleName(tr("Notificações locais"));
    layout->addWidget(linha(column, QString(), QColor(), tr("Notificações locais"),
                            tr("Exibe notificação no dispositivo (Android/iOS)"), m_notificacoes));
    // The comparison means a toggle that already matches the stored value issues no write.
    connect(m_notificacoes, &ToggleSwitch::toggled, this, [this](bool on) {
        if (on != services().alertNotifEnabled())
            detach(withoutResult(reportingFailure(snackBar(), services().setAlertNotifEnabled(on))),
                   "notifications: switch");
    });

    m_vibracao = new ToggleSwitch;
    m_vibracao->setObjectName(QStringLiteral("notificacoesVibracao"));
    m_vibracao->setAccessibleName(tr("Vibração"));
    layout->addWidget(linha(column, QString(), QColor(), tr("Vibração"),
                            tr("Feedback tátil em alertas críticos"), m_vibracao));
    connect(m_vibracao, &ToggleSwitch::toggled, this, [this](bool on) {
        if (on != services().alertHapticEnabled())
            detach(withoutResult(reportingFailure(snackBar(), services().setAlertHapticEnabled(on))),
                   "notifications: haptic switch");
    });
    // When haptics are unavailable the switch still shows the stored value, but it is disabled and
    // a note is added below it.
    if (!services().hapticsAvailable()) {
        // A computer has nothing to vibrate: the choice is kept but cannot be changed here.
        m_vibracao->setEnabled(false);
        QLabel* nota = makeLabel(tr("Este computador não tem vibração."),
                                 AppTheme::font(TypeStyle::bodySmall), colors.secondaryText, column);
        nota->setObjectName(QStringLiteral("notificacoesSemVibracao"));
        nota->setContentsMargins(0, 0, 0, 8);
        layout->addWidget(nota);
    }

    // Without an autostart service no row is built, and m_inicioAutomatico stays null, which
    // lerInicioAutomatico checks.
    if (context.autostart) {
        layout->addWidget(makeDivider(column));
        m_inicioAutomatico = new ToggleSwitch;
        m_inicioAutomatico->setObjectName(QStringLiteral("inicioAutomatico"));
        m_inicioAutomatico->setAccessibleName(tr("Iniciar com o computador"));
        layout->addWidget(linha(column, QString(), QColor(), tr("Iniciar com o computador"),
                                tr("Abre o console ao entrar neste computador, para que nenhuma ocorrência "
                                   "deixe de tocar."),
                                m_inicioAutomatico));
        connect(m_inicioAutomatico, &ToggleSwitch::toggled, this,
                &LiveNotificacoesPage::alterarInicioAutomatico);
        lerInicioAutomatico();
    }

    layout->addWidget(makeDivider(column));
    layout->addWidget(linha(column, QStringLiteral("cloud_off"), StateColors::grey, tr("Push Firebase (FCM)"),
                            tr("Firebase não configurado neste build (google-services.json ausente).")));
    QLabel* nota =
        makeLabel(tr("Com o app em segundo plano, um serviço mantém a conexão ativa e notifica disparos "
                     "com sirene. Com Firebase configurado, push também funciona com o app fechado."),
                  AppTheme::font(TypeStyle::bodySmall), colors.secondaryText, column);
    nota->setWordWrap(true);
    nota->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(nota);
    layout->addStretch(1);

    // Any change signalled by AppServices redraws both switches, including the result of the
    // setters and of the push status refresh.
    connect(&services(), &AppServices::changed, this, &LiveNotificacoesPage::render);
    render();
    // A failed status request is reported in the snack bar, and the task's value is discarded.
    detach(withoutResult(reportingFailure(snackBar(), services().refreshFcmStatus())),
           "notifications: push status");
}

LiveNotificacoesPage::~LiveNotificacoesPage() = default;

void LiveNotificacoesPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The entry may have been changed outside the console (removed by hand, disabled by the desktop).
    lerInicioAutomatico();
}

void LiveNotificacoesPage::lerInicioAutomatico() {
    // There is nothing to read when no autostart row was built.
    if (!m_inicioAutomatico)
        return;
    // Blocking signals stops this setChecked from firing toggled and calling
    // alterarInicioAutomatico again.
    const QSignalBlocker quiet(m_inicioAutomatico);
    m_inicioAutomatico->setChecked(context().autostart->isEnabled());
}

void LiveNotificacoesPage::alterarInicioAutomatico(bool on) {
    // KorvaError is caught first so its own message is shown. Any other std::exception shows
    // what(), decoded from the local 8-bit encoding.
    try {
        context().autostart->setEnabled(on);
    } catch (const KorvaError& error) {
        snackBar().showError(tr("Não foi possível alterar o início automático: %1").arg(error.message()));
    } catch (const std::exception& error) {
        snackBar().showError(
            tr("Não foi possível alterar o início automático: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    // What the system has now, whether or not the change went through.
    lerInicioAutomatico();
}

void LiveNotificacoesPage::render() {
    // The blockers keep these setChecked calls from emitting toggled, which would otherwise start
    // the setters again.
    const QSignalBlocker a(m_notificacoes);
    const QSignalBlocker b(m_vibracao);
    m_notificacoes->setChecked(services().alertNotifEnabled());
    m_vibracao->setChecked(services().alertHapticEnabled());
}

} // namespace korva
