#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace korva {

// A tinted card with an icon, a title, an optional subtitle and an optional button at the end:
// the channel-down and other-company notices of the dashboard, the read-only banner and the like.
class NoticeCard : public QFrame {
    Q_OBJECT
public:
    NoticeCard(const QString& iconName, const QColor& background, const QColor& accent,
               QWidget* parent = nullptr);

    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    // The button at the end (created on the first call).
    QPushButton* addButton(const QString& text, const QString& objectName);
    // A narrow strip: smaller paddings and icon, no subtitle.
    void setCompact(bool compact);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_accent;
    QString m_iconName;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_button = nullptr;
    bool m_compact = false;
};

} // namespace korva
