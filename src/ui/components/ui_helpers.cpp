/*
 * Provides the shared factories and painters for the console's widgets: plain-text labels,
 * form-field and scrolling-column layouts, list-view setup, the segmented-control style sheet, and
 * paint routines for chips, focus rings and empty-list text. Colours and fonts are read from
 * AppTheme::current() at call time, so a widget made or painted later gets the theme current then.
 * A style sheet string keeps the colours it was built with.
 */
#include "components/ui_helpers.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QVBoxLayout>

namespace korva {

QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    // No colour is set here; the line is set apart only by the "divider" property and its 1 px
    // height.
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so the label never interprets the text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* plainLabel(QWidget* parent) {
    return plainLabel(QString(), parent);
}

// Text that Qt::mightBeRichText does not flag is returned unchanged. Flagged text comes back as
// HTML with its markup characters escaped.
QString plainToolTip(const QString& text) {
    // Qt decides from the same test: what it would render as HTML is escaped, the rest stays as is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The field widget owns the new layout. With zero margins the field lines up with its neighbours,
// and the buddy link lets the label's mnemonic move focus to the input.
QVBoxLayout* labelledFieldLayout(QWidget* field, QLabel* label, QWidget* input) {
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label->setFont(AppTheme::font(TypeStyle::labelMedium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().primaryText);
    label->setPalette(palette);
    label->setBuddy(input);
    layout->addWidget(label);
    return layout;
}

QVBoxLayout* scrollingColumn(QScrollArea* area, int maxWidth) {
    // With widgetResizable set, the canvas follows the viewport size, so the column's maximum
    // width is measured against the visible width.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget(area);
    canvas->setProperty("transparent", true);
    area->setWidget(canvas);
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(20, 20, 20, 24);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(maxWidth);
    row->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QWidget* centred(QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below split the spare height, which centres the content
    // vertically.
    layout->addStretch(1);
    // The test is by type, so any QLabel spans the width, wrapping or not. Any other widget keeps
    // its size hint and is centred horizontally.
    if (qobject_cast<QLabel*>(content))
        layout->addWidget(content);
    else
        layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

void prepareListView(QListView* view) {
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setFocusPolicy(Qt::StrongFocus);
    // The viewport draws no background of its own; together with the transparent style sheet, this
    // lets whatever is behind the list show through.
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
}

QString segmentedControlStyle() {
    const AppColors& colors = AppTheme::current();
    QColor hover = colors.primaryText;
    // An alpha of 20 out of 255, about 8 %, keeps the hover state a faint wash of the text colour.
    hover.setAlpha(20);
    // %2, the outline colour, serves both the borders and the disabled text. The "middle" and
    // "last" segments drop their left border, so neighbouring segments share one 1 px line.
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 0;"
               " padding: 0 20px; min-height: 40px; font-weight: 600; }"
               "QPushButton[segment=\"first\"] { border-top-left-radius: 20px; border-bottom-left-radius: "
               "20px; }"
               "QPushButton[segment=\"middle\"], QPushButton[segment=\"last\"] { border-left: none; }"
               "QPushButton[segment=\"last\"] { border-top-right-radius: 20px; border-bottom-right-radius: "
               "20px; }"
               "QPushButton[segment=\"first\"][single=\"true\"] { border-left: 1px solid %2; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:checked { background: %4; color: %5; }"
               "QPushButton:disabled { color: %2; }"
               "QPushButton:focus { border: 2px solid %6; }")
        .arg(AppTheme::css(colors.primaryText), AppTheme::css(colors.outline), AppTheme::css(hover),
             AppTheme::css(colors.primaryContainer), AppTheme::css(colors.onPrimaryContainer),
             AppTheme::css(colors.accent));
}

bool hasFocusRing(const QStyleOptionViewItem& option) {
    return (option.state & QStyle::State_HasFocus) && !(option.state & QStyle::State_Selected);
}

void paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& shape,
                    qreal radius) {
    if (hasFocusRing(option))
        paintFocusRing(painter, shape, radius);
}

void paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius) {
    painter.save();
    // The ring uses a 1 px dashed pen in the theme's primary colour. save and restore leave the
    // caller's pen and brush unchanged.
    painter.setPen(QPen(AppTheme::current().primary, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The ring is inset 2 px on every side. For a 300×60 shape at the origin it spans (2,2) to
    // (298,58).
    painter.drawRoundedRect(shape.adjusted(2, 2, -2, -2), radius, radius);
    painter.restore();
}

void paintEmptyText(QAbstractItemView* view, const QString& text) {
    // Nothing is drawn for an empty text, a view without a model, or a model that has any rows.
    // Only the top-level row count is checked.
    if (text.isEmpty() || !view->model() || view->model()->rowCount() > 0)
        return;
    QPainter painter(view->viewport());
    painter.setFont(AppTheme::font(TypeStyle::bodyMedium));
    painter.setPen(AppTheme::current().secondaryText);
    // The text is inset 24 px from each viewport edge, word-wrapped and centred both ways.
    painter.drawText(view->viewport()->rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                     text);
}

QFont chipFont() {
    QFont font = AppTheme::font(TypeStyle::labelMedium, 500);
    // The pixel size overrides the size the labelMedium style carries, so chips stay at 11 px.
    font.setPixelSize(11);
    return font;
}

QSize chipSize(const QString& text) {
    const QFontMetrics metrics(chipFont());
    // This adds 10 px of padding on each side and 5 px above and below. If the text measures 40 px
    // wide with 13 px metrics height, the chip is 60×23.
    return QSize(metrics.horizontalAdvance(text) + 20, metrics.height() + 10);
}

void paintChip(QPainter& painter, const QRect& rect, const QString& text, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    // Only the fill uses `color`, at 15 % opacity; the text is drawn in the theme's primary text
    // colour.
    fill.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height makes both ends full semicircles.
    const qreal radius = rect.height() / 2.0;
    painter.drawRoundedRect(QRectF(rect), radius, radius);
    painter.setFont(chipFont());
    painter.setPen(AppTheme::current().primaryText);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace korva
