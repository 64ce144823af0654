#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korva {

class SettingsStore;

// The colour roles of one theme variant. `primary` and `success` are the same in both variants.
struct AppColors {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor accent;           // the brand colour as text on screen backgrounds (links, text buttons)
    QColor primaryContainer; // tinted surfaces of the brand colour (active menu entry)
    QColor onPrimaryContainer;
    QColor alternate; // neutral surfaces, track of progress rings
    QColor primaryText;
    QColor secondaryText;
    QColor primaryBackground;   // screen backgrounds
    QColor secondaryBackground; // cards, bars, fields
    QColor outline;             // field borders, quiet texts
    QColor outlineVariant;      // dividers, card borders
    QColor success;
    QColor successContainer; // the tinted card of the current company
    QColor warning;          // amber marks
    QColor error;
    QColor onError;
    QColor infoContainer; // light blue information cards
    QColor onInfoContainer;
    QColor inverseSurface; // snack bars
    QColor onInverseSurface;
    QColor scrim;
};

// The type scale. The first four styles are the documented ones; the others complete the
// Material scale for bars, titles and buttons.
enum class TypeStyle {
    headlineLarge, // Inter Tight 32 / 600, primaryText
    labelLarge,    // Inter 16 / 400, secondaryText
    bodySmall,     // Inter 12 / 400, primaryText
    labelSmall,    // Inter 12 / 400, secondaryText
    titleLarge,    // Inter 22 / 500, primaryText
    titleMedium,   // Inter 16 / 600, primaryText
    bodyLarge,     // Inter 16 / 400, primaryText
    bodyMedium,    // Inter 14 / 400, primaryText
    labelMedium,   // Inter 14 / 500, secondaryText
};

enum class FontFamily { Inter, InterTight };

// The fixed Material colours that mark states of occurrences, counters and panels; the same in
// both theme variants (documented values).
namespace StateColors {
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor darkRed{0xB7, 0x1C, 0x1C};
inline const QColor red700{0xD3, 0x2F, 0x2F};
inline const QColor lightRed{0xFF, 0xEB, 0xEE};
inline const QColor slaChip{0xEF, 0x9A, 0x9A};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor deepOrange{0xFF, 0x57, 0x22};
inline const QColor lightOrange{0xFF, 0xF3, 0xE0};
inline const QColor amber{0xFF, 0xB3, 0x00};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor teal{0x00, 0x96, 0x88};
inline const QColor deepPurple{0x67, 0x3A, 0xB7};
// Text drawn on the light fixed backgrounds above, in either theme.
inline const QColor inkOnLight{0x21, 0x21, 0x21};
inline const QColor inkOnLightSecondary{0x5F, 0x63, 0x68};
} // namespace StateColors

// The console's theme: light and dark variants, chosen by "__theme_mode__" (absent: the system's
// setting, followed while the console runs), applied to the application as Fusion style + palette +
// one style sheet.
class AppTheme {
public:
    // Reads the theme mode once (the console never writes it).
    static void initialize(const SettingsStore& settings);
    // true dark, false light, none: follow the system.
    static std::optional<bool> themeMode();
    // Whether the desktop asks applications for dark colours.
    static bool systemPrefersDark();
    // Tests replace how the desktop's choice is read; an empty function restores the real one.
    static void setSystemProbe(std::function<bool()> probe);
    // The variant the theme mode asks for.
    static bool wantsDark();

    static const AppColors& light();
    static const AppColors& dark();
    // The variant in force (the last one applied; light before any).
    static const AppColors& current();
    // The variant of the palette a widget is drawn with.
    static const AppColors& of(const QWidget* widget);

    // Makes `dark` (or the light variant) the look of the whole application.
    static void apply(bool dark);
    // After the desktop's colour mode changed: applies the variant it now asks for, unless the theme
    // mode fixes one. True when the look changed.
    static bool followSystem();
    // Whether `dark` is the variant in force.
    static bool darkApplied();

    // Loads the vendored fonts; the system font serves for any that is missing.
    static void loadFonts();
    // The style's font (pixel size, weight); `weight` overrides the style's weight.
    static QFont font(TypeStyle style, std::optional<int> weight = std::nullopt);
    // A style's size with another family, weight and letter spacing 0.
    static QFont fontOverride(TypeStyle base, FontFamily family, std::optional<int> weight = std::nullopt);
    // The colour role a style is drawn in, in the variant in force.
    static QColor color(TypeStyle style);

    // Font family name for a family and weight (falls back to the application font's family).
    static QString familyName(FontFamily family, int weight);

    // "#RRGGBB" or "rgba(r,g,b,a)" for style sheets.
    static QString css(const QColor& color);

private:
    static QString styleSheet(const AppColors& colors);
};

} // namespace korva
