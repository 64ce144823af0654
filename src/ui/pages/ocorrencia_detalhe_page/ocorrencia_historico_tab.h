#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QString>

#include <nlohmann/json.hpp>

class QVBoxLayout;

namespace korva {

// "Histórico": the occurrence's audit trail, each action kind with its label, icon and colour.
class OcorrenciaHistoricoTab : public QScrollArea {
    Q_OBJECT
public:
    explicit OcorrenciaHistoricoTab(QWidget* parent = nullptr);

    // Redraws only when the records changed.
    void setLogs(const QList<nlohmann::json>& logs);

    // Label, icon (Material name) and colour of an action kind; an unknown kind is shown as it is,
    // with the history icon in grey.
    static QString _rotuloAcao(const QString& acao);
    static QString _iconeAcao(const QString& acao);
    static QColor _corAcao(const QString& acao);

private:
    QVBoxLayout* m_column;
    QString m_signature;
};

} // namespace korva
