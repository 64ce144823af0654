/*
 * Stacks a progress ring above a centred, word-wrapping message label, 16 apart with no outer
 * margins. message() and setMessage() read and replace that label's text.
 */
#include "components/loading_indicator.h"
#include "components/ui_helpers.h"

#include "components/progress_ring.h"
#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

LoadingIndicator::LoadingIndicator(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_ring(new ProgressRing(28, this))
    , m_message(plainLabel(message, this)) {
    setObjectName(QStringLiteral("loadingIndicator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Only the ring is centred by the layout; the label spans the full width and centres its own
    // text, so wrapped lines stay centred.
    layout->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("loadingIndicatorMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(AppTheme::font(TypeStyle::bodySmall));
    // The secondary text colour goes into the WindowText role, which a QLabel uses for its text.
    // It is read once from AppTheme::current() at construction.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().secondaryText);
    m_message->setPalette(palette);
    layout->addWidget(m_message);
}

QString LoadingIndicator::message() const {
    return m_message->text();
}

void LoadingIndicator::setMessage(const QString& message) {
    m_message->setText(message);
}

} // namespace korva
