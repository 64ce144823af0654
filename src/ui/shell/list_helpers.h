#pragma once

#include <QBoxLayout>
#include <QList>
#include <QWidget>

#include <functional>

namespace korva {

// The items with a spacer between each two neighbours (none before the first or after the last).
template <class T> QList<T> divide(const QList<T>& items, const std::function<T()>& spacer) {
    QList<T> result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            result.append(spacer());
        result.append(items.at(i));
    }
    return result;
}

// Adds the widgets to a box layout with `spacing` pixels between each two neighbours.
inline void addDivided(QBoxLayout* layout, const QList<QWidget*>& widgets, int spacing) {
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (i > 0)
            layout->addSpacing(spacing);
        layout->addWidget(widgets.at(i));
    }
}

} // namespace korva
