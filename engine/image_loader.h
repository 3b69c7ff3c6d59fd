#pragma once
// Loads the picture a record names, for an image control: JPEG, GIF, BMP,
// PNG and icons through Qt's readers, PCX and Windows metafiles through our
// own layers. The format is told by the file's first bytes, not its name.
// Whatever cannot be shown within the limits (missing, unreadable, corrupt,
// too large on disk or declaring too many pixels) gives a null image; the
// declared size is checked before any pixels are allocated. Safe to call off
// the GUI thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace koral {

struct ImageLimits
{
    qint64 maxFileBytes = 64ll << 20; // read no further than this
    qint64 maxPixels = 24'000'000;    // width times height as declared
    int maxSide = 20000;              // either side as declared
    // The largest picture kept: a larger one is scaled down to fit in it.
    QSize keep{2048, 2048};
};

class ImageLoader
{
public:
    static QImage load(const QString& path, const ImageLimits& limits = {});
    static QImage decode(const QByteArray& data, const ImageLimits& limits = {});
};

} // namespace koral
