/*
 * The brand block: a painted mark above the product name and the "MONITORAMENTO 24H" tagline,
 * stacked and horizontally centred. BrandMark paints a rounded square in the primary colour with a
 * white shield icon centred on it. The name label is kept as a member so that productName() can
 * read back the text it was built with.
 */
#include "components/brand_logo.h"

#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korva {

namespace {
// The 120 x 120 mark: corner radius 32, shield of 64.
class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent)
        : QWidget(parent) {
        // The size is fixed, so the paint code can place the shield from a known box.
        setFixedSize(120, 120);
    }

protected:
    // With the 120 box and the 64 shield, the shield's top-left corner lands at (28, 28).
    void paintEvent(QPaintEvent*) override {
        const AppColors& colors = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 32, 32);
        painter.fillPath(square, colors.primary);
        const QPixmap shield = Icons::pixmap(QStringLiteral("shield"), Qt::white, 64, devicePixelRatioF());
        painter.drawPixmap(QPoint((width() - 64) / 2, (height() - 64) / 2), shield);
    }
};

} // namespace

// Colours and fonts are taken from the theme once, at construction.
BrandLogo::BrandLogo(const QString& productName, QWidget* parent)
    : QWidget(parent)
    , m_name(plainLabel(productName, this)) {
    setObjectName(QStringLiteral("brandLogo"));
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BrandMark(this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    m_name->setObjectName(QStringLiteral("brandLogoName"));
    m_name->setFont(AppTheme::fontOverride(TypeStyle::headlineLarge, FontFamily::InterTight, 900));
    m_name->setAlignment(Qt::AlignCenter);
    setLabelColor(m_name, colors.primaryText);
    layout->addWidget(m_name);
    layout->addSpacing(4);

    auto* tagline = plainLabel(tr("MONITORAMENTO 24H"), this);
    tagline->setObjectName(QStringLiteral("brandLogoTagline"));
    tagline->setFont(AppTheme::fontOverride(TypeStyle::labelLarge, FontFamily::Inter, 700));
    tagline->setAlignment(Qt::AlignCenter);
    setLabelColor(tagline, colors.primary);
    layout->addWidget(tagline);
}

QString BrandLogo::productName() const {
    return m_name->text();
}

} // namespace korva
