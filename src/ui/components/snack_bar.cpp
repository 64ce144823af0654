/*
 * Shows queued messages one at a time as a rounded bar near the bottom of the main window.
 * showMessage appends each message to both the history and the queue. showNext takes the head,
 * sets its text colour, builds its buttons, places and shows the bar, and starts the clock timer.
 * The timeout or a button click calls dismiss, which hides the bar and moves on to the next
 * message. An event filter on the window keeps the bar placed through resizes. reportingFailure
 * and showSavedFile build on the bar to report failed tasks and to offer opening a saved file.
 */
#include "components/snack_bar.h"
#include "components/ui_helpers.h"

#include "app_state/app_services.h"
#include "errors.h"
#include "platform/clock.h"
#include "services/async.h"
#include "services/saved_files.h"
#include "shell/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace korva {

namespace {
// The bar's width stays within these bounds, but is never wider than the window minus a margin on
// each side.
constexpr int kMinWidth = 344;
constexpr int kSnackBarMaxWidth = 640;
constexpr int kSnackBarMargin = 24;
} // namespace

SnackBar::SnackBar(Clock& clock, QWidget* window)
    : QWidget(window)
    , m_clock(clock)
    , m_timer(clock.createTimer())
    , m_text(plainLabel(this)) {
    setObjectName(QStringLiteral("snackBar"));
    m_text->setObjectName(QStringLiteral("snackBarText"));
    m_text->setWordWrap(true);
    m_text->setFont(AppTheme::font(TypeStyle::bodyMedium));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_text, 1);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    hide();
    // Watches the window so that a resize can re-place the bar.
    window->installEventFilter(this);
    // A timeout ends the current message through dismiss, just as a button click does.
    connect(m_timer.get(), &ClockTimer::timeout, this, &SnackBar::dismiss);
}

SnackBar::~SnackBar() = default;

void SnackBar::showMessage(const QString& text, std::chrono::milliseconds duration, Kind kind) {
    showMessage(Message{text, duration, kind});
}

void SnackBar::showMessage(const QString& text, QList<Action> actions, std::chrono::milliseconds duration) {
    showMessage(Message{text, duration, Kind::Normal, std::move(actions)});
}

void SnackBar::showMessage(const Message& message) {
    m_history.append(message);
    // Shows the message at once only when nothing is on screen; otherwise it waits in the queue
    // until dismiss reaches it.
    m_queue.append(message);
    if (!m_current)
        showNext();
}

void SnackBar::showError(const QString& text, std::chrono::milliseconds duration) {
    showMessage(text, duration, Kind::Error);
}

void SnackBar::dismiss() {
    // The timer stops first, so a pending timeout cannot cut the next message short.
    m_timer->stop();
    m_current.reset();
    hide();
    showNext();
}

void SnackBar::showNext() {
    // With an empty queue, the bar stays hidden and m_current stays empty.
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    const AppColors& colors = AppTheme::current();
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText,
                     m_current->kind == Kind::Error ? colors.onError : colors.onInverseSurface);
    m_text->setPalette(palette);
    m_text->setText(m_current->text);
    // Later: a button's own click may have brought the next message.
    for (QPushButton* button : std::as_const(m_buttons)) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    // Light blue on the dark bar, the brand colour on the light one (the dark theme's bar).
    const QColor actionColor =
        colors.inverseSurface.lightness() < 128 ? QColor(0x90, 0xCA, 0xF9) : colors.primary;
    for (const Action& action : std::as_const(m_current->actions)) {
        auto* button = new QPushButton(action.label, this);
        button->setObjectName(QStringLiteral("snackBarAction"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::font(TypeStyle::labelLarge, 600));
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                                             " padding: 6px 8px; }")
                                  .arg(AppTheme::css(actionColor)));
        // The callback is copied out before the click handler runs, because dismiss resets
        // m_current and destroys the Action that holds it.
        const std::function<void()> run = action.run;
        connect(button, &QPushButton::clicked, this, [this, run] {
            // Dismisses before running, so a message the action itself shows appears at once if
            // nothing else is queued.
            dismiss();
            if (run)
                run();
        });
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout()->addWidget(button);
        m_buttons.append(button);
    }
    place();
    show();
    raise();
    m_timer->start(m_current->duration, true);
    Q_EMIT messageShown(m_current->text);
}

void SnackBar::place() {
    const QWidget* window = parentWidget();
    if (!window)
        return;
    // Example: a 1000-px window leaves 952. A 200-px text plus 32 is 232, raised to 344, while a
    // 900-px text is cut to 640. On a 300-px window 252 remain, and both bounds become 252.
    const int available = window->width() - 2 * kSnackBarMargin;
    // The 32 covers the layout's 16-px side margins. Each button then adds its size hint plus 8.
    int textWidth = m_text->fontMetrics().horizontalAdvance(m_text->text()) + 32;
    for (const QPushButton* button : std::as_const(m_buttons))
        textWidth += button->sizeHint().width() + 8;
    const int width = qBound(qMin(kMinWidth, available), textWidth, qMin(kSnackBarMaxWidth, available));
    // heightForWidth gives the wrapped text's height at that width; without it the size hint is
    // used, and the height never drops below 48.
    const int height =
        qMax(48, layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height());
    // Centred horizontally, with its bottom 24 px above the window's bottom edge.
    setGeometry((window->width() - width) / 2, window->height() - height - kSnackBarMargin, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    // The bar is re-placed only while a message is shown, since showNext places it anyway before
    // showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_current)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    // The red fill follows the kind of the message on screen; with no message, the normal colour
    // is used.
    const bool error = m_current && m_current->kind == Kind::Error;
    painter.fillPath(path, error ? colors.error : colors.inverseSurface);
}

// Catches any exception from the task and shows its errorText in red, returning false; with no
// exception it returns true. The exception does not propagate past this call.
QCoro::Task<bool> reportingFailure(SnackBar& snackBar, QCoro::Task<> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    snackBar.showError(errorText(failure));
    co_return false;
}

void showSavedFile(SnackBar& snackBar, AppServices& services, const QString& text, const QString& path) {
    // The snack bar and the services outlive every screen; the buttons may be clicked after it went.
    SnackBar* snack = &snackBar;
    AppServices* app = &services;
    const auto run = [snack](QCoro::Task<> task) {
        // Each click starts its task detached under a diagnostic label, with any failure reported
        // on the snack bar.
        detach(withoutResult(reportingFailure(*snack, std::move(task))), "saved file: open");
    };
    QList<SnackBar::Action> actions;
    // Only documents and images are opened with the desktop's program; anything else (a program
    // named as a report, say) is only shown in its folder.
    if (openableAfterSave(path))
        actions.append({QObject::tr("Abrir"), [run, app, path] { run(app->openSavedFile(path)); }});
    actions.append({QObject::tr("Abrir pasta"), [run, app, path] { run(app->showSavedFileFolder(path)); }});
    // This is the overload that takes actions, so by default the message stays for 8 seconds.
    snackBar.showMessage(text, actions);
}

} // namespace korva
