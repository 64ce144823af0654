#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace korva::demo {

// Report documents as real PDF files (A4, Qt's PDF writer). Drawing text needs the GUI side of Qt:
// the process must run a QGuiApplication (offscreen is enough).
class RelatorioPdf {
public:
    static bool disponivel();

    struct Tabela {
        QString titulo;
        QStringList subtitulo; // lines under the title: company, period, filters
        QStringList colunas;
        QList<int> pesos; // relative column widths
        QList<QStringList> linhas;
    };
    static QByteArray tabela(const Tabela& t);

    // Figures as label/value cards (the TMA report).
    static QByteArray indicadores(const QString& titulo, const QStringList& subtitulo,
                                  const QList<QPair<QString, QString>>& itens);
};

} // namespace korva::demo
