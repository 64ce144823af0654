/*
 * Helpers shared by the occurrence detail tabs. They read fields of nlohmann::json back-end
 * objects as display text, keep only the objects of a list answer, and build themed headings, info
 * tiles and centred empty-state texts. signatureOf and clearLayout work as a pair: a tab builds a
 * signature of what it shows, and only when that differs from the last one does it clear its
 * layout and build it again.
 */
#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"

#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korva::detalhe {

// Anything that is not an object gives an empty string, so callers may pass any answer without
// checking its type.
QString textOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number_unsigned())
        return QString::number(it->get<quint64>());
    // Floats use QString::number's default format, so 2.5 gives "2.5" and 1234567.0 gives
    // "1.23457e+06".
    if (it->is_number_float())
        return QString::number(it->get<double>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects fall through to their compact JSON text, e.g. [1,2] gives "[1,2]".
    return QString::fromStdString(it->dump());
}

QList<nlohmann::json> objectsOf(const nlohmann::json& list) {
    QList<nlohmann::json> out;
    if (!list.is_array())
        return out;
    // Non-object items are dropped silently, and the kept items are copied into the result.
    for (const nlohmann::json& item : list) {
        if (item.is_object())
            out.append(item);
    }
    return out;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return makeLabel(text, AppTheme::font(TypeStyle::titleMedium), AppTheme::current().primaryText, parent);
}

QWidget* infoTile(const QString& labelText, const QString& value, QWidget* parent) {
    const AppColors& colors = AppTheme::current();
    auto* tile = new QWidget(parent);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    QLabel* title =
        makeLabel(labelText, AppTheme::font(TypeStyle::bodyMedium, 600), colors.primaryText, tile);
    title->setObjectName(QStringLiteral("infoRotulo"));
    layout->addWidget(title);
    QLabel* text = makeLabel(value.isEmpty() ? QStringLiteral("—") : value,
                             AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, tile);
    text->setObjectName(QStringLiteral("infoValor"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    return tile;
}

QString signatureOf(const QList<nlohmann::json>& items) {
    // Never empty, so that an empty list is told apart from "nothing built yet".
    QString signature = QStringLiteral("list");
    // nlohmann::json sorts object keys when dumping, so two objects with the same content give the
    // same text, e.g. [{"a":1}] gives "list|{"a":1}".
    for (const nlohmann::json& item : items)
        signature += u'|' + QString::fromStdString(item.dump());
    return signature;
}

void addEmptyText(QVBoxLayout* column, const QString& text, const QString& objectName, QWidget* parent) {
    QLabel* vazio =
        makeLabel(text, AppTheme::font(TypeStyle::bodyLarge), AppTheme::current().secondaryText, parent);
    vazio->setObjectName(objectName);
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setWordWrap(true);
    column->addStretch(1);
    column->addWidget(vazio);
    column->addStretch(1);
}

void clearLayout(QLayout* layout) {
    // Always takes the first item until the layout is empty, because each takeAt shifts the
    // remaining items down.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        if (QWidget* widget = item->widget()) {
            // The button that asked for the redraw may be among them, still inside its click:
            // out of the screen now, deleted once the event loop is back.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // Frees the layout item; for a nested layout the item is that inner layout, already
        // emptied by the recursion above.
        delete item;
    }
}

} // namespace korva::detalhe
