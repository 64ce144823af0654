/*
 * Draws report documents with QPainter into an in-memory A4 PDF and returns its bytes. Each entry
 * point builds a Documento, which owns the byte array, the buffer writing into it and the PDF
 * writer on that buffer. It then paints pages with the shared heading and footer helpers, ends the
 * painter and returns the bytes. The table report splits rows into pages of fixed-height lines,
 * with column widths taken from relative weights. The figures report lays label/value cards two to
 * a row on one portrait page.
 */
#include "relatorio_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace korva::demo {

namespace {

constexpr int kResolucao = 72; // one unit is one point

struct Documento {
    explicit Documento(QPageLayout::Orientation orientacao)
        : buffer(&bytes)
        , writer(&buffer) {
        // The buffer must be open for writing before any painting starts, because the writer
        // streams the PDF into it.
        buffer.open(QIODevice::WriteOnly);
        writer.setResolution(kResolucao);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientacao);
        // Half-inch margins on every side; paintRectPoints later gives the area inside them, and
        // painting coordinates start at its top-left corner.
        writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        writer.setCreator(QStringLiteral("KORVA — back end de demonstração"));
    }

    // Members are built in declaration order, so bytes exists before the buffer points at it and
    // the buffer exists before the writer targets it; reordering these fields would hand out
    // pointers to objects not yet built.
    QByteArray bytes;
    QBuffer buffer;
    QPdfWriter writer;
};

// If the Inter family is not installed, Qt's font matching substitutes another family.
QFont fonte(qreal pontos, bool negrito = false) {
    QFont f(QStringLiteral("Inter"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

// Title and subtitle lines; returns the y below them.
int cabecalho(QPainter& p, int largura, const QString& titulo, const QStringList& subtitulo) {
    p.setPen(QColor(0x21, 0x21, 0x21));
    p.setFont(fonte(16, true));
    p.drawText(QRect(0, 0, largura, 24), Qt::AlignLeft | Qt::AlignVCenter, titulo);
    // The 24-point title box plus a 4-point gap puts the first subtitle line at 28.
    int y = 28;
    p.setFont(fonte(9));
    p.setPen(QColor(0x61, 0x61, 0x61));
    for (const QString& linha : subtitulo) {
        p.drawText(QRect(0, y, largura, 14), Qt::AlignLeft | Qt::AlignVCenter, linha);
        y += 14;
    }
    // Leaves 8 points under the last subtitle line; tabela repeats this 28 + 14·n + 8 arithmetic
    // to size its pages, so the two must change together.
    return y + 8;
}

void rodape(QPainter& p, const QRect& area, int pagina, int total) {
    p.setFont(fonte(8));
    p.setPen(QColor(0x75, 0x75, 0x75));
    // Right-aligned in the bottom 12 points of the paint area, which is exactly the strip tabela
    // reserves when it counts rows per page.
    p.drawText(QRect(0, area.height() - 12, area.width(), 12), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Página %1 de %2").arg(pagina).arg(total));
}

} // namespace

bool RelatorioPdf::disponivel() {
    // qobject_cast yields null when the running application is only a QCoreApplication or when
    // none exists.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QByteArray RelatorioPdf::tabela(const Tabela& t) {
    Documento doc(QPageLayout::Landscape);
    QPainter p(&doc.writer);
    const QRect area = doc.writer.pageLayout().paintRectPoints();
    const int largura = area.width();

    // Widths are proportional to the weights, and integer division truncates them. Landscape width
    // 770 with weights {1,3} gives 192 and 577, which leaves a point unused. A column past the end
    // of pesos takes weight 1. With no positive weights, the columns share the width equally.
    int somaPesos = 0;
    for (int peso : t.pesos)
        somaPesos += peso;
    QList<int> larguras;
    for (qsizetype i = 0; i < t.colunas.size(); ++i)
        larguras << (somaPesos > 0 ? largura * t.pesos.value(i, 1) / somaPesos
                                   : largura / int(t.colunas.size()));

    constexpr int kLinha = 16;
    // Rows per page are the paint height minus the footer strip, header block and column-title
    // line, divided by 16. With a height of about 523 and 3 subtitle lines, the top is 78 and
    // (523−12−78−16)/16 gives 26 rows, so 60 rows take 3 pages. qMax keeps at least one row per
    // page and one page even when there are no rows.
    const int topoPrimeira = 28 + int(t.subtitulo.size()) * 14 + 8;
    const int porPagina = qMax(1, (area.height() - 12 - topoPrimeira - kLinha) / kLinha);
    const int totalPaginas = qMax(1, int((t.linhas.size() + porPagina - 1) / porPagina));

    // Each cell is drawn with 3 points of padding and elided with an ellipsis when too long; a
    // missing cell draws empty. Body rows get a light rule below them, then the pen is set back to
    // the text colour the next row expects.
    const auto desenharLinha = [&](int y, const QStringList& celulas, bool titulo) {
        int x = 0;
        const QFontMetrics fm = p.fontMetrics();
        for (qsizetype c = 0; c < t.colunas.size(); ++c) {
            const QRect r(x + 3, y, larguras[c] - 6, kLinha);
            const QString texto = fm.elidedText(celulas.value(c), Qt::ElideRight, r.width());
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, texto);
            x += larguras[c];
        }
        if (!titulo) {
            p.setPen(QColor(0xE0, 0xE0, 0xE0));
            p.drawLine(0, y + kLinha, largura, y + kLinha);
            p.setPen(QColor(0x21, 0x21, 0x21));
        }
    };

    // Index of the next data row; it carries across pages so each page resumes where the last one
    // stopped.
    qsizetype proxima = 0;
    for (int pagina = 1; pagina <= totalPaginas; ++pagina) {
        if (pagina > 1)
            doc.writer.newPage();
        // Every page repeats the title block, so a printed page stands on its own.
        int y = cabecalho(p, largura, t.titulo, t.subtitulo);
        // The dark band is filled before the white column titles are drawn over it.
        p.fillRect(QRect(0, y, largura, kLinha), QColor(0x1E, 0x3A, 0x5F));
        p.setPen(Qt::white);
        p.setFont(fonte(8, true));
        desenharLinha(y, t.colunas, true);
        y += kLinha;
        p.setPen(QColor(0x21, 0x21, 0x21));
        p.setFont(fonte(8));
        // Stops at porPagina rows or at the end of the data, whichever comes first.
        for (int n = 0; n < porPagina && proxima < t.linhas.size(); ++n, ++proxima) {
            desenharLinha(y, t.linhas[proxima], false);
            y += kLinha;
        }
        // An empty report still gets its single page with headers, and this note goes under the
        // column titles.
        if (t.linhas.isEmpty()) {
            p.setFont(fonte(10));
            p.drawText(QRect(0, y + 8, largura, 20), Qt::AlignLeft,
                       QStringLiteral("Nenhum registro no período."));
        }
        rodape(p, area, pagina, totalPaginas);
    }
    // Ending the painter completes the PDF in the buffer; bytes read before this point would be
    // incomplete.
    p.end();
    return doc.bytes;
}

QByteArray RelatorioPdf::indicadores(const QString& titulo, const QStringList& subtitulo,
                                     const QList<QPair<QString, QString>>& itens) {
    Documento doc(QPageLayout::Portrait);
    QPainter p(&doc.writer);
    const QRect area = doc.writer.pageLayout().paintRectPoints();
    // The extra 8 points separate the first row of cards from the heading.
    int y = cabecalho(p, area.width(), titulo, subtitulo) + 8;
    // Two columns with a 16-point gutter between them.
    const int largura = (area.width() - 16) / 2;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        // Even indexes go on the left and odd ones on the right. y moves down 86 points (a
        // 70-point card plus a 16-point gap) only after a right-hand card, so with an odd count
        // the last card sits alone.
        const int x = int(i % 2) * (largura + 16);
        const QRect card(x, y, largura, 70);
        p.fillRect(card, QColor(0xE0, 0xF2, 0xF1));
        p.setPen(QColor(0x00, 0x69, 0x5C));
        p.setFont(fonte(22, true));
        // The value is drawn large in the upper part of the card, and the label goes in the bottom
        // strip below it.
        p.drawText(card.adjusted(12, 8, -12, -28), Qt::AlignLeft | Qt::AlignVCenter, itens[i].second);
        p.setFont(fonte(10));
        p.setPen(QColor(0x42, 0x42, 0x42));
        p.drawText(card.adjusted(12, 44, -12, -8), Qt::AlignLeft | Qt::AlignVCenter, itens[i].first);
        if (i % 2 == 1)
            y += 86;
    }
    // Every card goes on the one page the footer numbers as 1 of 1.
    rodape(p, area, 1, 1);
    p.end();
    return doc.bytes;
}

} // namespace korva::demo
