#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace korva {

// A modal panel that rises from the bottom of the window over a scrim. It closes on a click on
// the scrim, on Escape or by close(); it deletes itself (and its content) once closed.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    // Shows `content` (taken over) in a sheet over `window`.
    static BottomSheet* open(QWidget* window, QWidget* content);

    ~BottomSheet() override;

    QWidget* content() const { return m_content; }
    // Resumes once the sheet has closed (or at once when it is already gone).
    static QCoro::Task<> closed(QPointer<BottomSheet> sheet);

public Q_SLOTS:
    void close();

Q_SIGNALS:
    void sheetClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BottomSheet(QWidget* window, QWidget* content);
    void place(bool animate);

    QWidget* m_panel;
    QWidget* m_content;
    QPropertyAnimation* m_rise;
    bool m_closing = false;
};

} // namespace korva
