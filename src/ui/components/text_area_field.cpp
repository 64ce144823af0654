/*
 * A labelled QPlainTextEdit styled like the one-line fields, with a fixed height for a given
 * number of text lines. Text and read-only state pass straight through to the edit. A read-only
 * edit takes its own background and border from a property selector, so a change of state needs a
 * re-polish.
 */
#include "components/text_area_field.h"

#include "components/ui_helpers.h"

#include "shell/theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace korva {

TextAreaField::TextAreaField(const QString& label, int lines, QWidget* parent)
    : QWidget(parent)
    , m_label(plainLabel(label, this))
    , m_edit(new QPlainTextEdit(this)) {
    const AppColors& colors = AppTheme::current();
    QVBoxLayout* layout = labelledFieldLayout(this, m_label, m_edit);

    const QFont font = AppTheme::font(TypeStyle::bodyLarge);
    m_edit->setFont(font);
    // Tab moves focus to the next field instead of inserting a tab character.
    m_edit->setTabChangesFocus(true);
    // The same outline as the one-line fields of the style sheet.
    m_edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                       " padding: 6px 6px; selection-background-color: %4; selection-color: %5; }"
                       "QPlainTextEdit:hover { border-color: %2; }"
                       "QPlainTextEdit:focus { border: 2px solid %4; padding: 5px 5px; }"
                       "QPlainTextEdit[readOnly=\"true\"] { background: %6; border-color: %7; }")
            .arg(AppTheme::css(colors.secondaryBackground), AppTheme::css(colors.primaryText),
                 AppTheme::css(colors.outline), AppTheme::css(colors.primary),
                 AppTheme::css(colors.onPrimary), AppTheme::css(colors.primaryBackground),
                 AppTheme::css(colors.outlineVariant)));
    const QFontMetrics metrics(font);
    // The height is line spacing times the lines (at least 1) plus 26 for padding and border. For
    // example, 3 lines at 20 px spacing gives 86 px.
    m_edit->setFixedHeight(metrics.lineSpacing() * qMax(1, lines) + 26);
    layout->addWidget(m_edit);
}

QString TextAreaField::text() const {
    return m_edit->toPlainText();
}

void TextAreaField::setText(const QString& text) {
    // setPlainText replaces the whole text, and Qt also clears the undo history.
    m_edit->setPlainText(text);
}

void TextAreaField::setReadOnly(bool readOnly) {
    // With no change of state, the costly re-polish is skipped.
    if (m_edit->isReadOnly() == readOnly)
        return;
    m_edit->setReadOnly(readOnly);
    // The style sheet reads the property: polish again.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

bool TextAreaField::isReadOnly() const {
    return m_edit->isReadOnly();
}

} // namespace korva
