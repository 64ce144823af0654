#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace korva {

class ProgressRing;

// The splash screen's progress: a small ring in the brand colour and, 16 below, a message.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(const QString& message, QWidget* parent = nullptr);
    QString message() const;
    void setMessage(const QString& message);

private:
    ProgressRing* m_ring;
    QLabel* m_message;
};

} // namespace korva
