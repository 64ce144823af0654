/*
 * Keeps the process-wide theme state in file-local globals and turns it into the application's
 * look. The stored mode read by initialize, or the desktop's preference from systemPrefersDark
 * when no mode is stored, decides wantsDark. apply records the chosen variant, then installs the
 * Fusion style, a palette mapped from that variant's colour roles, the base font and a style sheet
 * generated from the same colours. followSystem re-applies only when no fixed mode is set and the
 * desktop's preference differs from the variant in force. Fonts resolve to the vendored families
 * once loadFonts has registered them, and to the application font's family otherwise.
 */
#include "shell/theme.h"

#include "config/settings_store.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMap>
#include <QPalette>
#include <QResource>
#include <QSettings>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>

namespace korva {

namespace {

// Fixed mode from settings, true dark and false light; empty until initialize sets it, and while
// empty the desktop's preference is followed.
std::optional<bool> g_themeMode;
// Variant last passed to apply; false before any call, so current() answers the light colours
// until the first apply.
bool g_darkApplied = false;
// Test hook set by setSystemProbe; while non-empty it replaces every other way systemPrefersDark
// reads the desktop.
std::function<bool()> g_systemProbe;
// Family names of the vendored fonts by weight; Inter Tight's files carry one family per weight.
QMap<int, QString> g_interTight;
// Family of the Inter files; empty when none loaded, which makes familyName use the application
// font instead.
QString g_inter;

// Alpha is a fraction 0..1, e.g. 0.40 gives an alpha() of 102 out of 255.
QColor rgba(int r, int g, int b, double alpha) {
    QColor color(r, g, b);
    color.setAlphaF(float(alpha));
    return color;
}

// Light variant; accent equals primary here, so links and text buttons use the brand blue
// directly.
AppColors makeLight() {
    AppColors c;
    c.dark = false;
    c.primary = QColor(0x24, 0x59, 0xD4);
    c.onPrimary = Qt::white;
    c.accent = c.primary;
    c.primaryContainer = QColor(0xDC, 0xE6, 0xFB);
    c.onPrimaryContainer = QColor(0x0B, 0x2A, 0x6E);
    c.alternate = QColor(0xE0, 0xE3, 0xE7);
    c.primaryText = QColor(0x14, 0x18, 0x1B);
    c.secondaryText = QColor(0x57, 0x63, 0x6C);
    c.primaryBackground = QColor(0xF1, 0xF4, 0xF8);
    c.secondaryBackground = Qt::white;
    c.outline = QColor(0x7C, 0x87, 0x91);
    c.outlineVariant = QColor(0xD8, 0xDE, 0xE4);
    c.success = QColor(0x24, 0x96, 0x89);
    c.successContainer = QColor(0xDD, 0xF2, 0xEF);
    c.warning = QColor(0xF5, 0xA6, 0x23);
    c.error = QColor(0xD3, 0x2F, 0x2F);
    c.onError = Qt::white;
    c.infoContainer = QColor(0xE3, 0xF2, 0xFD);
    c.onInfoContainer = QColor(0x0D, 0x47, 0xA1);
    c.inverseSurface = QColor(0x2B, 0x31, 0x37);
    c.onInverseSurface = QColor(0xF1, 0xF4, 0xF8);
    c.scrim = rgba(0, 0, 0, 0.40);
    return c;
}

// Dark variant: primary, onPrimary and success match the light ones, surfaces and text colours
// swap towards dark, and the scrim is heavier (0.55 against 0.40).
AppColors makeDark() {
    AppColors c;
    c.dark = true;
    c.primary = QColor(0x24, 0x59, 0xD4);
    c.onPrimary = Qt::white;
    // The brand blue is too dark for text on the dark background.
    c.accent = QColor(0x8A, 0xB0, 0xFF);
    c.primaryContainer = QColor(0x1B, 0x33, 0x6B);
    c.onPrimaryContainer = QColor(0xDC, 0xE6, 0xFB);
    c.alternate = QColor(0x2A, 0x32, 0x3A);
    c.primaryText = QColor(0xF1, 0xF4, 0xF8);
    c.secondaryText = QColor(0x9A, 0xA6, 0xB1);
    c.primaryBackground = QColor(0x11, 0x15, 0x19);
    c.secondaryBackground = QColor(0x1B, 0x21, 0x27);
    c.outline = QColor(0x87, 0x93, 0x9E);
    c.outlineVariant = QColor(0x2F, 0x38, 0x41);
    c.success = QColor(0x24, 0x96, 0x89);
    c.successContainer = QColor(0x12, 0x3A, 0x36);
    c.warning = QColor(0xFF, 0xC1, 0x07);
    c.error = QColor(0xEF, 0x53, 0x50);
    c.onError = Qt::white;
    c.infoContainer = QColor(0x14, 0x2F, 0x4C);
    c.onInfoContainer = QColor(0xBB, 0xDE, 0xFB);
    c.inverseSurface = QColor(0xE4, 0xE8, 0xEC);
    c.onInverseSurface = QColor(0x1B, 0x21, 0x27);
    c.scrim = rgba(0, 0, 0, 0.55);
    return c;
}

// Maps colour roles onto Qt palette roles; Window gets primaryBackground, which of() and
// systemPrefersDark later read back to tell dark from light.
QPalette paletteOf(const AppColors& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.primaryBackground);
    p.setColor(QPalette::WindowText, c.primaryText);
    p.setColor(QPalette::Base, c.secondaryBackground);
    p.setColor(QPalette::AlternateBase, c.primaryBackground);
    p.setColor(QPalette::Text, c.primaryText);
    p.setColor(QPalette::Button, c.secondaryBackground);
    p.setColor(QPalette::ButtonText, c.primaryText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::LinkVisited, c.accent);
    p.setColor(QPalette::PlaceholderText, c.outline);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::Light, c.secondaryBackground.lighter(115));
    p.setColor(QPalette::Midlight, c.alternate);
    p.setColor(QPalette::Mid, c.outlineVariant);
    p.setColor(QPalette::Dark, c.outline);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    // Disabled window, base and button texts are the primary text at 38% opacity; every other role
    // keeps its active colour when disabled.
    QColor disabledText = c.primaryText;
    disabledText.setAlphaF(0.38f);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

struct StyleSpec {
    FontFamily family;
    int size;
    int weight;
};

// Pixel size and weight per style, the same values the header lists beside each TypeStyle.
StyleSpec specOf(TypeStyle style) {
    switch (style) {
    case TypeStyle::headlineLarge:
        return {FontFamily::InterTight, 32, 600};
    case TypeStyle::labelLarge:
        return {FontFamily::Inter, 16, 400};
    case TypeStyle::bodySmall:
        return {FontFamily::Inter, 12, 400};
    case TypeStyle::labelSmall:
        return {FontFamily::Inter, 12, 400};
    case TypeStyle::titleLarge:
        return {FontFamily::Inter, 22, 500};
    case TypeStyle::titleMedium:
        return {FontFamily::Inter, 16, 600};
    case TypeStyle::bodyLarge:
        return {FontFamily::Inter, 16, 400};
    case TypeStyle::bodyMedium:
        return {FontFamily::Inter, 14, 400};
    case TypeStyle::labelMedium:
        return {FontFamily::Inter, 14, 500};
    }
    // Reached only by a value outside the listed enumerators; it gives the bodyMedium spec.
    return {FontFamily::Inter, 14, 400};
}

} // namespace

// Until this runs the mode stays empty, so wantsDark and followSystem defer to the desktop.
void AppTheme::initialize(const SettingsStore& settings) {
    g_themeMode = settings.themeMode();
}

std::optional<bool> AppTheme::themeMode() {
    return g_themeMode;
}

void AppTheme::setSystemProbe(std::function<bool()> probe) {
    g_systemProbe = std::move(probe);
}

// Order of sources: the test probe, then on Windows the personalisation registry value, then the
// application palette's window lightness.
bool AppTheme::systemPrefersDark() {
    if (g_systemProbe)
        return g_systemProbe();
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // AppsUseLightTheme 0 means dark; a missing value falls through to the palette check.
    if (light.isValid())
        return light.toInt() == 0;
#endif
    // Qt 6.4 has no colour-scheme hint: the desktop's own palette tells (a dark window background).
    // Once the console's palette is applied this reads it back, so elsewhere than on Windows a
    // change during the run is only seen where the platform reports it.
    const QPalette system = QGuiApplication::palette();
    // Threshold on HSL lightness 0..255: the dark primaryBackground (0x11,0x15,0x19) gives
    // (25+17)/2 = 21, dark; the light one (0xF1,0xF4,0xF8) gives 244, light.
    return system.color(QPalette::Window).lightness() < 128;
}

// An explicit mode wins over the desktop; only with no mode stored is systemPrefersDark consulted.
bool AppTheme::wantsDark() {
    if (g_themeMode)
        return *g_themeMode;
    return systemPrefersDark();
}

const AppColors& AppTheme::light() {
    // Built once on first use and kept for the life of the process, so the returned reference
    // stays valid.
    static const AppColors colors = makeLight();
    return colors;
}

const AppColors& AppTheme::dark() {
    static const AppColors colors = makeDark();
    return colors;
}

// Follows g_darkApplied, not wantsDark: a change of mode or desktop shows here only after apply
// runs.
const AppColors& AppTheme::current() {
    return g_darkApplied ? dark() : light();
}

const AppColors& AppTheme::of(const QWidget* widget) {
    if (!widget)
        return current();
    // Same lightness threshold as systemPrefersDark, on the widget's own Window colour, so a
    // widget carrying a palette from paletteOf reports its variant even where it differs from
    // current().
    return widget->palette().color(QPalette::Window).lightness() < 128 ? dark() : light();
}

void AppTheme::apply(bool dark) {
    // Set before current() is read on the next line, so the palette and style sheet below are
    // built from the new variant.
    g_darkApplied = dark;
    const AppColors& colors = current();
    // The Fusion style is created again on every apply; QApplication takes ownership of it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(paletteOf(colors));
    // Base font is bodyMedium: Inter, or the fallback family, at 14 px and weight 400.
    QFont base = font(TypeStyle::bodyMedium);
    QApplication::setFont(base);
    // Every colour is baked into the style sheet text, so it is regenerated from the same colours
    // on each apply.
    qApp->setStyleSheet(styleSheet(colors));
}

// Returns false both when a fixed mode is set and when the desktop already matches the variant in
// force, so the whole look is re-applied only on a real change.
bool AppTheme::followSystem() {
    if (g_themeMode)
        return false;
    const bool dark = systemPrefersDark();
    if (dark == g_darkApplied)
        return false;
    apply(dark);
    return true;
}

bool AppTheme::darkApplied() {
    return g_darkApplied;
}

void AppTheme::loadFonts() {
    // Registers one resource with the font database and returns its first family name, or an empty
    // string when the resource is empty or the font is rejected.
    const auto load = [](const QString& path) {
        // Handed over where the resource lies instead of read into a copy (start-up time).
        const QResource resource(path);
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
                : resource.uncompressedData();
        // An empty resource skips the database call and counts as a failed load (id -1).
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    };
    for (const char* file :
         {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
        // Each successful load overwrites g_inter, so the name kept is that of the last file that
        // loaded.
        const QString family = load(QStringLiteral(":/fonts/") + QLatin1String(file));
        if (!family.isEmpty())
            g_inter = family;
    }
    // Keyed by the weight each file provides, 600 and 900, which familyName matches against the
    // requested weight.
    const QString semiBold = load(QStringLiteral(":/fonts/InterTight-SemiBold.ttf"));
    if (!semiBold.isEmpty())
        g_interTight.insert(600, semiBold);
    const QString black = load(QStringLiteral(":/fonts/InterTight-Black.ttf"));
    if (!black.isEmpty())
        g_interTight.insert(900, black);
}

QString AppTheme::familyName(FontFamily family, int weight) {
    // With no Inter Tight file loaded the request falls through to the Inter family or the
    // application font.
    if (family == FontFamily::InterTight && !g_interTight.isEmpty()) {
        // The file closest in weight.
        QString best;
        // Starts above any possible gap. With keys 600 and 900, weight 700 is 100 from 600 and 200
        // from 900 and gets SemiBold, while 800 gets Black; at 750 both gaps are 150 and the
        // strict < keeps 600, the first key in QMap's ascending order.
        int bestDistance = 10000;
        for (auto it = g_interTight.cbegin(); it != g_interTight.cend(); ++it) {
            const int distance = std::abs(it.key() - weight);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = it.value();
            }
        }
        return best;
    }
    if (!g_inter.isEmpty())
        return g_inter;
    // Neither vendored family is available: the application's current font family stands in.
    return QGuiApplication::font().family();
}

QFont AppTheme::font(TypeStyle style, std::optional<int> weight) {
    const StyleSpec typeStyle = specOf(style);
    // The style's own family is passed on; fontOverride does the rest.
    return fontOverride(style, typeStyle.family, weight);
}

QFont AppTheme::fontOverride(TypeStyle base, FontFamily family, std::optional<int> weight) {
    const StyleSpec typeStyle = specOf(base);
    // An explicit weight replaces the style's and also decides which Inter Tight file familyName
    // picks.
    const int w = weight.value_or(typeStyle.weight);
    QFont f(familyName(family, w));
    f.setPixelSize(typeStyle.size);
    // The CSS-style weight (400, 500, 600) is cast straight to QFont::Weight, whose Qt 6 values
    // use the same scale.
    f.setWeight(QFont::Weight(w));
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QColor AppTheme::color(TypeStyle style) {
    // Colours come from the variant in force, not from a widget's palette; of() gives a widget's
    // own variant.
    const AppColors& c = current();
    switch (style) {
    // Label styles draw in secondaryText, every other style in primaryText.
    case TypeStyle::labelLarge:
    case TypeStyle::labelSmall:
    case TypeStyle::labelMedium:
        return c.secondaryText;
    default:
        return c.primaryText;
    }
}

QString AppTheme::css(const QColor& color) {
    // Opaque colours give lowercase #rrggbb, e.g. the brand primary becomes #2459d4.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Otherwise the alpha is written as an integer 0..255, not a fraction: in the dark variant
    // tint(accent, 0.08) yields rgba(138,176,255,20).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString AppTheme::styleSheet(const AppColors& c) {
    // Takes the colour by value and overrides only its alpha, e.g. tint(primaryText, 0.38) matches
    // the disabled text colour of the palette.
    const auto tint = [](QColor color, double alpha) {
        color.setAlphaF(float(alpha));
        return css(color);
    };
    // Rules are appended in order, and among rules of equal specificity the later one wins, which
    // the focus rules further down rely on.
    QString s;
    // Buttons: filled (primary actions), danger (destructive), tonal, outlined and text. Qt draws
    // square corners when the radius is more than half the height: they are at least 40 high.
    s += QStringLiteral(
             "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 20px;"
             " padding: 0 18px; min-height: 40px; font-weight: 600; }"
             "QPushButton:hover { background: %3; }"
             "QPushButton:pressed { background: %4; }"
             "QPushButton:disabled { color: %5; border-color: %6; }"
             "QPushButton:focus { outline: none; border: 2px solid %7; }")
             .arg(css(c.accent), css(c.outline), tint(c.accent, 0.08), tint(c.accent, 0.14),
                  tint(c.primaryText, 0.38), tint(c.primaryText, 0.12), css(c.accent));
    // Buttons opt into a variant through a "variant" property; filled hover and press shade the
    // brand colour 12% lighter or darker.
    s += QStringLiteral(
             "QPushButton[variant=\"filled\"] { background: %1; color: %2; border: none; padding: 0 24px; }"
             "QPushButton[variant=\"filled\"]:hover { background: %3; }"
             "QPushButton[variant=\"filled\"]:pressed { background: %4; }"
             "QPushButton[variant=\"filled\"]:disabled { background: %5; color: %6; }")
             .arg(css(c.primary), css(c.onPrimary), css(c.primary.lighter(112)), css(c.primary.darker(112)),
                  tint(c.primaryText, 0.12), tint(c.primaryText, 0.38));
    // Danger buttons use the error role with a smaller 10% shading step.
    s += QStringLiteral(
             "QPushButton[variant=\"danger\"] { background: %1; color: %2; border: none; padding: 0 24px; }"
             "QPushButton[variant=\"danger\"]:hover { background: %3; }"
             "QPushButton[variant=\"danger\"]:pressed { background: %4; }"
             "QPushButton[variant=\"danger\"]:disabled { background: %5; color: %6; }")
             .arg(css(c.error), css(c.onError), css(c.error.lighter(110)), css(c.error.darker(110)),
                  tint(c.primaryText, 0.12), tint(c.primaryText, 0.38));
    // Tonal hover darkens primaryContainer by 6%; its disabled background is fainter than the
    // other variants' (8% against 12%).
    s += QStringLiteral("QPushButton[variant=\"tonal\"] { background: %1; color: %2; border: none; }"
                        "QPushButton[variant=\"tonal\"]:hover { background: %3; }"
                        "QPushButton[variant=\"tonal\"]:disabled { background: %4; color: %5; }")
             .arg(css(c.primaryContainer), css(c.onPrimaryContainer), css(c.primaryContainer.darker(106)),
                  tint(c.primaryText, 0.08), tint(c.primaryText, 0.38));
    // Text buttons keep a transparent background even when disabled, with only the text dimmed.
    s += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none; "
                        "padding: 0 12px; }"
                        "QPushButton[variant=\"text\"]:hover { background: %2; }"
                        "QPushButton[variant=\"text\"]:pressed { background: %3; }"
                        "QPushButton[variant=\"text\"]:disabled { background: transparent; color: %4; }")
             .arg(css(c.accent), tint(c.accent, 0.08), tint(c.accent, 0.14), tint(c.primaryText, 0.38));
    // The keyboard focus is always seen: a ring in the accent colour, in the text colour on filled
    // buttons (where the accent would not stand out).
    // Tabs: the selected one underlined in the accent colour, on the bar's own background.
    s += QStringLiteral("QTabWidget::pane { border: none; }"
                        "QTabBar { background: %1; }"
                        "QTabBar::tab { background: transparent; color: %2; border: none;"
                        " border-bottom: 2px solid transparent; padding: 12px 18px; font-weight: 600; }"
                        "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }"
                        "QTabBar::tab:hover:!selected { background: %4; }"
                        "QTabBar::scroller { width: 32px; }")
             .arg(css(c.secondaryBackground), css(c.secondaryText), css(c.accent), tint(c.primaryText, 0.06));
    // Follows the base QPushButton:focus rule, so buttons with any variant get a 2 px accent ring;
    // the filled and danger selector has equal specificity and comes later, switching their ring
    // to primaryText.
    s += QStringLiteral("QPushButton[variant]:focus { border: 2px solid %1; }"
                        "QPushButton[variant=\"filled\"]:focus, QPushButton[variant=\"danger\"]:focus"
                        " { border: 2px solid %2; }")
             .arg(css(c.accent), css(c.primaryText));
    // Check boxes: a box in the outline colour, filled with the brand colour and a white mark when
    // checked (Fusion's own box all but disappears on the dark background).
    s += QStringLiteral(
             "QCheckBox { spacing: 10px; }"
             "QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 3px;"
             " background: transparent; }"
             "QCheckBox::indicator:checked { background: %2; border-color: %2;"
             " image: url(:/icons/check_box_mark.svg); }"
             "QCheckBox::indicator:disabled { border-color: %3; }"
             "QCheckBox:focus { outline: none; }"
             "QCheckBox::indicator:focus { border-color: %4; }")
             .arg(css(c.outline), css(c.primary), tint(c.primaryText, 0.38), css(c.accent));
    // Icon buttons of bars and cards.
    s += QStringLiteral(
             "QToolButton[variant=\"icon\"] { background: transparent; border: none; border-radius: 20px;"
             " min-width: 40px; min-height: 40px; max-width: 40px; max-height: 40px; }"
             "QToolButton[variant=\"icon\"]:hover { background: %1; }"
             "QToolButton[variant=\"icon\"]:pressed { background: %2; }"
             "QToolButton[variant=\"icon\"]:focus { border: 2px solid %3; }")
             .arg(tint(c.primaryText, 0.08), tint(c.primaryText, 0.14), css(c.accent));
    // Outlined text fields.
    s += QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
             " padding: 0 12px; min-height: 44px; selection-background-color: %4; selection-color: %5; }"
             "QLineEdit:hover { border-color: %2; }"
             "QLineEdit:focus { border: 2px solid %4; padding: 0 11px; }"
             "QLineEdit:disabled { color: %6; border-color: %7; }"
             "QLineEdit[invalid=\"true\"] { border-color: %8; }")
             .arg(css(c.secondaryBackground), css(c.primaryText), css(c.outline), css(c.primary),
                  css(c.onPrimary), tint(c.primaryText, 0.38), tint(c.primaryText, 0.12), css(c.error));
    // Cards: plain, information (light blue) and current (teal tint).
    s += QStringLiteral(
             "QFrame[card=\"plain\"] { background: %1; border: 1px solid %2; border-radius: 12px; }"
             "QFrame[card=\"info\"] { background: %3; border: none; border-radius: 12px; }"
             "QFrame[card=\"current\"] { background: %4; border: 1px solid %5; border-radius: 12px; }")
             .arg(css(c.secondaryBackground), css(c.outlineVariant), css(c.infoContainer),
                  css(c.successContainer), tint(c.success, 0.45));
    // Equal min and max heights pin divider frames to exactly 1 px.
    s += QStringLiteral(
             "QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }")
             .arg(css(c.outlineVariant));
    // Scrolling areas blend into their screen.
    s += QStringLiteral(
             "QScrollArea { background: transparent; border: none; }"
             "QScrollArea > QWidget > QWidget[transparent=\"true\"] { background: transparent; }"
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
             "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
             "QScrollBar::handle:vertical:hover { background: %2; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
             .arg(tint(c.primaryText, 0.22), tint(c.primaryText, 0.38));
    // Tooltips use the inverse surface, the same colours as the ToolTipBase and ToolTipText
    // palette roles.
    s += QStringLiteral(
             "QToolTip { background: %1; color: %2; border: none; padding: 6px 8px; border-radius: 4px; }")
             .arg(css(c.inverseSurface), css(c.onInverseSurface));
    // Dialogs draw on secondaryBackground rather than the window's primaryBackground.
    s += QStringLiteral("QDialog { background: %1; }").arg(css(c.secondaryBackground));
    return s;
}

} // namespace korva
