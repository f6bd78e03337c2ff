// lv_rendericon: renders the program's SVG icon as PNG files at the sizes a
// desktop's icon theme looks for, each into <folder>/<n>x<n>/apps/<name>.png.
//   lv_rendericon <icon.svg> <folder> <name> <size>...
// A build-time tool: it runs on the offscreen platform.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: lv_rendericon <icon.svg> <folder> <name> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "lv_rendericon: %s is not an SVG image\n", qPrintable(args[1]));
        return 1;
    }
    for (int i = 4; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (size <= 0) return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString folder = QString("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + "/" + args[3] + ".png")) {
            std::fprintf(stderr, "lv_rendericon: could not write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
