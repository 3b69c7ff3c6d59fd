#pragma once
// Reads device-independent bitmaps: the pixels of a BMP file after its file
// header, and the bitmaps that metafile records carry. Both header kinds (the
// short one of 12 bytes, whose palette entries are 3 bytes, and the long ones
// of 40 bytes and more, 4-byte entries), 1, 4 and 8 bits with a palette, 16,
// 24 and 32 bits, plain or with bit fields. Sides and pixels are checked
// before anything is allocated; what the data cannot hold gives a null image.

#include <QImage>
#include <QtGlobal>

namespace koral {

struct DibLimits
{
    int maxSide = 20000;
    qint64 maxPixels = 24'000'000;
};

class DibReader
{
public:
    // data holds the header, the palette and the pixels; pixelsAt, when not
    // negative, is where the pixels begin (a BMP file's own offset, counted
    // from data), otherwise they follow the palette.
    static QImage read(const uchar* data, qsizetype size, const DibLimits& limits = {},
                       qsizetype pixelsAt = -1);
    // A BMP file of the short header: Qt's reader takes its palette wrongly.
    static bool isShortHeaderBmp(const QByteArray& file);
    static QImage readBmp(const QByteArray& file, const DibLimits& limits = {});
};

} // namespace koral
