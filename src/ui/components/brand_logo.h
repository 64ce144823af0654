#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace korva {

// The brand: a rounded square in the brand colour with a white shield, the product name and
// "MONITORAMENTO 24H".
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(const QString& productName, QWidget* parent = nullptr);
    QString productName() const;

private:
    QLabel* m_name;
};

} // namespace korva
