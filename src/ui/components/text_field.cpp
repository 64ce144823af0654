#include "components/text_field.h"

#include "components/ui_helpers.h"

#include "shell/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korva {

TextField::TextField(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(plainLabel(label, this))
    , m_edit(new QLineEdit(this))
    , m_helper(nullptr) {
    QVBoxLayout* layout = labelledFieldLayout(this, m_label, m_edit);
    m_edit->setFont(AppTheme::font(TypeStyle::bodyLarge));
    m_edit->setFixedHeight(46);
    layout->addWidget(m_edit);
}

QString TextField::text() const {
    return m_edit->text();
}

void TextField::setHelperText(const QString& text) {
    // Made on first use: a label that was hidden while its text changed can keep a stale size in
    // the layout.
    if (!m_helper) {
        m_helper = plainLabel(this);
        m_helper->setFont(AppTheme::font(TypeStyle::bodySmall));
        QPalette palette = m_helper->palette();
        palette.setColor(QPalette::WindowText, AppTheme::current().secondaryText);
        m_helper->setPalette(palette);
        m_helper->setContentsMargins(12, 0, 0, 0);
        layout()->addWidget(m_helper);
    }
    m_helper->setText(text);
    m_helper->setVisible(!text.isEmpty());
}

void TextField::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
}

void TextField::setPassword(bool password) {
    m_edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // The bullet the screens document, whatever the style's default.
    if (password)
        m_edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    else
        m_edit->setStyleSheet(QString());
}

} // namespace korva
