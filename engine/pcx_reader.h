#pragma once
// Reads PCX pictures: 1-bit monochrome, 2- and 4-bit and 16-colour planar
// palettes, 8-bit with the 256-colour palette at the end of the file, and
// 24-bit colour in three planes (a fourth is the opacity), run-length encoded or plain. The
// declared size is checked against the limits before anything is allocated; a file that breaks off
// or declares what it cannot hold gives a null image.

#include <QByteArray>
#include <QImage>

namespace koral {

struct PcxHeader
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    bool encoded = false;
};

class PcxReader
{
public:
    // True when data begins like a PCX picture (its first bytes only).
    static bool canRead(const QByteArray& data);
    // The header, or false when it is not one this reader can show.
    static bool readHeader(const QByteArray& data, PcxHeader& header);
    // The picture, or a null image. maxPixels bounds width times height.
    static QImage read(const QByteArray& data, qint64 maxPixels);
};

} // namespace koral
