#pragma once

#include <QColor>
#include <QListView>

namespace korva {

// The rule every list of the console follows, cards and tiles alike: a click on a row opens it
// (only a click that began on that row; the rest of a double-click opens nothing more), Enter opens
// the current row, the arrows move. What opening means, and a row's own buttons, are the list's.
class OpeningListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;
    // For a list that lies straight on the window's background and whose delegate paints each row
    // whole, over that background (see windowBackground): the list fills what its rows leave, so
    // a change of rows repaints the list alone instead of every widget beneath it as well.
    void setOpaqueRows(bool opaque);
    // The colour under a list's rows: the window's background.
    static QColor windowBackground(const QWidget* view);

protected:
    // A click that began and ended on `index` (its position tells which part of the row).
    virtual void rowClicked(const QModelIndex& index, const QMouseEvent& event) = 0;
    // Enter on the current row.
    virtual void rowEntered(const QModelIndex& index) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The release that ends a double-click: its first click already opened the row.
    bool m_swallowRelease = false;
    bool m_opaqueRows = false;
};

} // namespace korva
