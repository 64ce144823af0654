#include "components/opening_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace korva {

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
    if (std::exchange(m_swallowRelease, false) || event->button() != Qt::LeftButton || !wasPressed)
        return;
    rowClicked(index, *event);
}

void OpeningListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_swallowRelease = true;
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

} // namespace korva
