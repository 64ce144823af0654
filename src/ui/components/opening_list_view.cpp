/*
 * Base list behaviour: a left click released on the row that was pressed opens it through
 * rowClicked, Enter on the current row opens it through rowEntered, and a double-click opens only
 * once. mouseDoubleClickEvent sets a flag that the next release consumes. With opaque rows,
 * paintEvent fills the uncovered viewport with the window colour before the normal painting.
 */
#include "components/opening_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace korva {

void OpeningListView::setOpaqueRows(bool opaque) {
    m_opaqueRows = opaque;
    // WA_OpaquePaintEvent tells Qt the viewport paints every pixel itself, so paintEvent must fill
    // whatever the rows leave uncovered.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    viewport()->update();
}

QColor OpeningListView::windowBackground(const QWidget* view) {
    return view ? view->window()->palette().color(QPalette::Window) : QColor(Qt::white);
}

void OpeningListView::paintEvent(QPaintEvent* event) {
    if (m_opaqueRows) {
        // Rows run top to bottom from the first, one under the other, as wide as the list.
        const QRegion rest =
            event->region() - QRect(0, -verticalOffset(), viewport()->width(), contentsSize().height());
        if (!rest.isEmpty()) {
            QPainter painter(viewport());
            const QColor background = windowBackground(this);
            for (const QRect& rect : rest)
                painter.fillRect(rect, background);
        }
    }
    QListView::paintEvent(event);
}

void OpeningListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        rowEntered(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void OpeningListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Pressing made the row current: a drag from elsewhere or a press on another row opens nothing.
    const bool wasPressed = index.isValid() && index == currentIndex();
    QListView::mouseReleaseEvent(event);
    // The flag is cleared on every release, even one that opens nothing, so it never outlives the
    // double-click.
    if (std::exchange(m_swallowRelease, false) || event->button() != Qt::LeftButton || !wasPressed)
        return;
    rowClicked(index, *event);
}

void OpeningListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The second press of a double-click is swallowed and the base handler skipped, so a left
        // double-click emits no doubleClicked.
        m_swallowRelease = true;
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

} // namespace korva
