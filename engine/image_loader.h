#pragma once
// Loads the picture a record names, for an image control: JPEG, GIF, BMP,
// PNG and icons through Qt's readers, PCX, bitmaps of the short header and
// Windows metafiles through our own layers; a photo is turned upright as its
// orientation tag says. The format is told by the file's first bytes, not its name.
// Whatever cannot be shown within the limits (missing, unreadable, corrupt,
// too large on disk or declaring too many pixels) gives a null image; the
// declared size is checked before any pixels are allocated. Safe to call off
// the GUI thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace koral {

struct ImageLimits
{
    qint64 maxFileBytes = 64ll << 20; // read no further than this
    qint64 maxPixels = 24'000'000;    // width times height as declared
    int maxSide = 20000;              // either side as declared
    // The largest picture kept: a larger one is scaled down to fit in it.
    QSize keep{2048, 2048};
    // The box the picture is shown in, when known: a metafile is drawn to
    // fit it (never larger than keep), and of an icon's images the one
    // nearest to it is taken (the largest otherwise).
    QSize box;
    // Raised by the caller to give up: a metafile stops playing at once.
    const std::atomic<bool>* stop = nullptr;
};

class ImageLoader
{
public:
    static QImage load(const QString& path, const ImageLimits& limits = {});
    static QImage decode(const QByteArray& data, const ImageLimits& limits = {});
};

} // namespace koral
