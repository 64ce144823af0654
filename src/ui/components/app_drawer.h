#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPropertyAnimation;

namespace korva {

struct UiContext;

// The side menu: slides in over its screen with a scrim, lists the modules the operator may open
// (by the permission set; administrators see everything) and "Sair". It follows AppServices: the
// header and the entries change in place whenever it notifies.
class AppDrawer : public QWidget {
    Q_OBJECT
public:
    // Who an entry is listed for.
    enum class Condition { SuperAdmin, Permission, Admin, Always };
    struct Entry {
        QString key;  // permission key, or the entry's own name; objectName "drawer_<key>"
        QString icon; // Material icon name
        QString label;
        QString route;
        Condition condition;
    };
    // Every entry, in menu order.
    static const QList<Entry>& entries();

    // Covers `page` (its parent) while open.
    AppDrawer(UiContext& context, QWidget* page);
    ~AppDrawer() override;

    bool isOpen() const { return isVisible(); }
    // The labels of the entries listed now, in order ("Sair" last).
    QStringList visibleLabels() const;

public Q_SLOTS:
    void open();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The keyboard focus to the next (or previous) entry shown; the first (or last) when none has it.
    void walk(bool down);
    void refresh();
    bool listed(const Entry& entry) const;
    void choose(const QString& route);
    QCoro::Task<> _sair();

    UiContext& m_context;
    QWidget* m_panel;
    QLabel* m_nome;
    QLabel* m_empresa;
    QList<QAbstractButton*> m_buttons; // parallel to entries()
    QAbstractButton* m_sair;
    QPropertyAnimation* m_slide;
};

} // namespace korva
