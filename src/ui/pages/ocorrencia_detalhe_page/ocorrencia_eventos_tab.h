#pragma once

#include <QList>
#include <QScrollArea>

#include <nlohmann/json.hpp>

class QVBoxLayout;

namespace korva {

// "Eventos": the panel events that make up the occurrence, in the order received.
class OcorrenciaEventosTab : public QScrollArea {
    Q_OBJECT
public:
    explicit OcorrenciaEventosTab(QWidget* parent = nullptr);

    // Redraws only when the events changed.
    void setEventos(const QList<nlohmann::json>& eventos);

private:
    QVBoxLayout* m_column;
    QString m_signature;
};

} // namespace korva
