// korva-icon-render SVG OUTPUT_DIR SIZE...: the application icon as OUTPUT_DIR/<size>/korva.png for
// each size (the Linux package's hicolor icons), drawn by Qt's SVG renderer at build time.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    // No display at build time.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    // Needs the program name plus the SVG, the output folder and at least one size.
    if (args.size() < 4) {
        std::fputs("usage: korva-icon-render SVG OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "korva-icon-render: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const QString& text : args.mid(3)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        // Each size must be a whole number from 1 to 1024. A bad size stops the run, after the
        // sizes before it have already been written.
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "korva-icon-render: bad size %s\n", qPrintable(text));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The transparent fill means only the SVG's own pixels show. The SVG is scaled to fill the
        // whole square.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // The folder is named after the size as typed: "48" gives OUTPUT_DIR/48/korva.png.
        const QString folder = QDir(args.at(2)).filePath(text);
        if (!QDir().mkpath(folder) ||
            !image.save(QDir(folder).filePath(QStringLiteral("korva.png")), "PNG")) {
            std::fprintf(stderr, "korva-icon-render: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
