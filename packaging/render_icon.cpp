// Renders a program's drawn icon at one of the fixed sizes the desktop's icon
// themes look for. Usage: render_icon SOURCE.svg SIZE TARGET.png
#include "command_line.h"

#include <cstdio>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"render_icon",
         "SOURCE.svg SIZE TARGET.png",
         "Renders a drawn icon at one of the fixed sizes of the icon themes.",
         {},
         {},
         3});
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon SOURCE.svg SIZE TARGET.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const int size = QByteArray(argv[2]).toInt();
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "render_icon: cannot draw %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
