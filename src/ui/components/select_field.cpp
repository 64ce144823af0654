/*
 * A labelled combo box styled like the outlined text fields, with its own arrow painted over the
 * drop-down area the style sheet leaves empty. Each entry carries a label and a QVariant value.
 * setEntries and select change the selection with the combo's signals blocked, so only the
 * operator's activation emits chosen with that entry's value. value() reads the selected entry's
 * data and is invalid when nothing is selected.
 */
#include "components/select_field.h"

#include "components/ui_helpers.h"

#include "shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korva {

namespace {
// The style sheet leaves the drop-down area empty; the arrow is drawn here in the text colour.
class ArrowComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base paints the box first so that the arrow lands on top of it.
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = AppTheme::current().secondaryText;
        // When disabled, the arrow uses the same colour at 38 % opacity.
        if (!isEnabled())
            color.setAlphaF(0.38f);
        // The arrow's centre sits 22 px in from the right edge, inside the 40-px drop-down area of
        // the style sheet, and is vertically centred.
        const QPointF centre(width() - 22.0, height() / 2.0);
        QPainterPath arrow;
        // A downward triangle 10 px wide and 5 px tall: the top edge runs from -5 to +5 at 2.5
        // above the centre, and the tip sits 2.5 below it.
        arrow.moveTo(centre + QPointF(-5, -2.5));
        arrow.lineTo(centre + QPointF(5, -2.5));
        arrow.lineTo(centre + QPointF(0, 2.5));
        arrow.closeSubpath();
        painter.fillPath(arrow, color);
    }
};
} // namespace

SelectField::SelectField(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(plainLabel(label, this))
    , m_combo(new ArrowComboBox(this)) {
    const AppColors& colors = AppTheme::current();
    QVBoxLayout* layout = labelledFieldLayout(this, m_label, m_combo);

    m_combo->setFont(AppTheme::font(TypeStyle::bodyLarge));
    m_combo->setFixedHeight(46);
    m_combo->setCursor(Qt::PointingHandCursor);
    // On focus the border grows by 1 px and the padding shrinks by 1 px, so the text does not
    // shift. The arguments are %1 background, %2 text (also the hover border), %3 outline and %4
    // focus border.
    m_combo->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                          " border-radius: 8px; padding: 0 12px; }"
                                          "QComboBox:hover { border-color: %2; }"
                                          "QComboBox:focus { border: 2px solid %4; padding: 0 11px; }"
                                          "QComboBox::drop-down { border: none; width: 40px; }"
                                          "QComboBox::down-arrow { image: none; }")
                               .arg(AppTheme::css(colors.secondaryBackground),
                                    AppTheme::css(colors.primaryText), AppTheme::css(colors.outline),
                                    AppTheme::css(colors.primary)));
    layout->addWidget(m_combo);
    // activated fires only on the operator's choice, not on setCurrentIndex, so programmatic
    // changes never emit chosen.
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { Q_EMIT chosen(m_combo->itemData(index)); });
}

void SelectField::setEntries(const QList<QPair<QString, QVariant>>& entries) {
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    for (const auto& [label, value] : entries)
        m_combo->addItem(label, value);
    // Index -1 leaves the box empty after refilling, whatever item addItem made current.
    m_combo->setCurrentIndex(-1);
}

void SelectField::select(const QVariant& value) {
    const QSignalBlocker blocker(m_combo);
    // findData gives -1 for a value that is not listed, which clears the selection just as an
    // invalid value does.
    m_combo->setCurrentIndex(value.isValid() ? m_combo->findData(value) : -1);
}

QVariant SelectField::value() const {
    return m_combo->currentIndex() < 0 ? QVariant() : m_combo->currentData();
}

} // namespace korva
