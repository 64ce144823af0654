/*
 * A modal sheet that covers its window with a scrim and raises a rounded panel holding the
 * caller's content. open() builds it, places it with a rise animation and gives it the focus.
 * close() marks it closing, hides it, emits sheetClosed and schedules deletion. The destructor
 * emits sheetClosed too when close() never ran, so closed() waiters always resume. The window's
 * resizes re-place the panel without animating.
 */
#include "components/bottom_sheet.h"

#include "shell/theme.h"

#include <QCoroSignal>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace korva {

namespace {
// On wider windows the panel stays at 640 pixels and is centred horizontally.
constexpr int kMaxWidth = 640;

// The sheet's surface: rounded top corners and a drag handle.
class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rectangle is extended 28 pixels below the widget, so the bottom rounded corners fall
    // outside it and only the top corners show as round. The drag handle is a 32 × 4 bar centred
    // at y = 12.
    void paintEvent(QPaintEvent*) override {
        const AppColors& colors = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 28);
        path.addRoundedRect(r, 28, 28);
        painter.fillPath(path, colors.secondaryBackground);
        QColor handle = colors.outline;
        handle.setAlphaF(0.5f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 12, 32, 4), 2, 2);
    }
};
} // namespace

BottomSheet* BottomSheet::open(QWidget* window, QWidget* content) {
    auto* sheet = new BottomSheet(window, content);
    sheet->place(true);
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    return sheet;
}

// The content is reparented into the panel, so it is deleted with the sheet. The filter on
// `window` is what lets resizes re-place the panel.
BottomSheet::BottomSheet(QWidget* window, QWidget* content)
    : QWidget(window)
    , m_panel(new SheetPanel(this))
    , m_content(content)
    , m_rise(new QPropertyAnimation(m_panel, "pos", this)) {
    setObjectName(QStringLiteral("bottomSheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(24, 32, 24, 24);
    content->setParent(m_panel);
    layout->addWidget(content);
    m_rise->setDuration(200);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    window->installEventFilter(this);
}

// m_closing keeps sheetClosed to a single emission whether the sheet goes through close() or is
// destroyed along with its window.
BottomSheet::~BottomSheet() {
    // A sheet that goes with its window still releases whoever waits for it.
    if (!m_closing) {
        m_closing = true;
        Q_EMIT sheetClosed();
    }
}

// The panel height is the layout's heightForWidth when positive, else the size hint, capped so 72
// pixels of scrim stay above it. Example: in an 800 × 600 window with content wanting 700, the
// panel is 640 × 528 at (80, 72).
void BottomSheet::place(bool animate) {
    const QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int width = qMin(kMaxWidth, window->width());
    const int height =
        qMin(m_panel->layout()->heightForWidth(width) > 0 ? m_panel->layout()->heightForWidth(width)
                                                          : m_panel->sizeHint().height(),
             window->height() - 72);
    const QPoint target((window->width() - width) / 2, window->height() - height);
    m_panel->resize(width, height);
    if (animate) {
        m_rise->setStartValue(QPoint(target.x(), window->height()));
        m_rise->setEndValue(target);
        m_rise->start();
    } else {
        m_rise->stop();
        m_panel->move(target);
    }
}

// Only the first call acts. deleteLater defers deletion until control is back in the event loop.
void BottomSheet::close() {
    if (m_closing)
        return;
    m_closing = true;
    hide();
    Q_EMIT sheetClosed();
    deleteLater();
}

// A sheet already deleted or already closing returns at once. Waiting on the signal in those cases
// would never resume.
QCoro::Task<> BottomSheet::closed(QPointer<BottomSheet> sheet) {
    if (!sheet || sheet->m_closing)
        co_return;
    co_await qCoro(sheet.data(), &BottomSheet::sheetClosed);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place(false);
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().scrim);
}

// Presses inside the panel are left to it. Only a press on the scrim closes the sheet.
void BottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korva
