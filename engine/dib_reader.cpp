#include "engine/dib_reader.h"

#include <cstdlib>

namespace koral {

namespace {

quint32 dword(const uchar* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | quint32(p[3]) << 24;
}

quint16 word(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

// A colour channel from a bit field, widened to 8 bits.
struct Field
{
    int shift = 0;
    int bits = 0;
    quint32 mask = 0;
    explicit Field(quint32 m = 0) : mask(m)
    {
        if (!m)
            return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
    }
    int operator()(quint32 v) const
    {
        if (!bits)
            return 0;
        const quint32 x = (v & mask) >> shift;
        return bits >= 8 ? int(x >> (bits - 8)) : int(x * 255 / ((1u << bits) - 1));
    }
};

} // namespace

QImage DibReader::read(const uchar* p, qsizetype size, const DibLimits& limits, qsizetype pixelsAt)
{
    if (size < 12)
        return {};
    const quint32 headerSize = dword(p);
    const bool shortHeader = headerSize == 12;
    if (!shortHeader && (headerSize < 40 || headerSize > 124 || qsizetype(headerSize) > size))
        return {};
    qint64 width, height;
    int planes, depth;
    quint32 compression = 0, used = 0;
    if (shortHeader) {
        width = word(p + 4);
        height = qint16(word(p + 6));
        planes = word(p + 8);
        depth = word(p + 10);
    } else {
        width = qint32(dword(p + 4));
        height = qint32(dword(p + 8));
        planes = word(p + 12);
        depth = word(p + 14);
        compression = dword(p + 16);
        used = dword(p + 32);
    }
    const bool bottomUp = height > 0;
    height = std::abs(height);
    if (planes != 1 || width < 1 || height < 1 || width > limits.maxSide ||
        height > limits.maxSide || width * height > limits.maxPixels)
        return {};
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return {};
    if (compression != 0 && !(compression == 3 && (depth == 16 || depth == 32)))
        return {};
    qsizetype at = headerSize;
    quint32 masks[3] = {0x7c00, 0x03e0, 0x001f};
    if (depth == 32)
        masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
    if (compression == 3) {
        // The masks follow a 40-byte header; a longer one holds them.
        if (size < 40 + 12)
            return {};
        for (int i = 0; i < 3; ++i)
            masks[i] = dword(p + 40 + 4 * i);
        if (headerSize == 40)
            at += 12;
    }
    const int entry = shortHeader ? 3 : 4;
    QList<QRgb> palette;
    if (depth <= 8) {
        const qint64 most = qint64(1) << depth;
        qint64 colours = used == 0 || used > most ? most : used;
        if (pixelsAt >= 0) // a file says where its pixels are: the palette ends there
            colours = std::min<qint64>(colours, (pixelsAt - at) / entry);
        if (colours < 1 || at + colours * entry > size)
            return {};
        for (qint64 i = 0; i < colours; ++i, at += entry)
            palette << qRgb(p[at + 2], p[at + 1], p[at]);
        while (palette.size() < most)
            palette << qRgb(0, 0, 0);
    } else if (!shortHeader && used > 0) {
        at += qsizetype(std::min<quint32>(used, 256)) * 4; // a palette for other devices
    }
    if (pixelsAt >= 0)
        at = pixelsAt;
    const qint64 stride = (width * depth + 31) / 32 * 4;
    if (at < 0 || at > size || stride * height > size - at)
        return {};
    QImage image(int(width), int(height),
                 depth <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (depth <= 8)
        image.setColorTable(palette);
    const Field red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int y = 0; y < height; ++y) {
        const uchar* in = p + at + stride * (bottomUp ? height - 1 - y : y);
        uchar* out = image.scanLine(y);
        auto* rgb = reinterpret_cast<QRgb*>(out);
        for (int x = 0; x < width; ++x) {
            switch (depth) {
            case 1:
                out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
                break;
            case 4:
                out[x] = (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xf;
                break;
            case 8:
                out[x] = in[x];
                break;
            case 16: {
                const quint32 v = word(in + 2 * x);
                rgb[x] = qRgb(red(v), green(v), blue(v));
                break;
            }
            case 24:
                rgb[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            default: {
                const quint32 v = dword(in + 4 * x);
                rgb[x] = qRgb(red(v), green(v), blue(v));
            }
            }
        }
    }
    return image;
}

bool DibReader::isShortHeaderBmp(const QByteArray& file)
{
    return file.size() >= 26 && file.startsWith("BM") &&
           dword(reinterpret_cast<const uchar*>(file.constData()) + 14) == 12;
}

QImage DibReader::readBmp(const QByteArray& file, const DibLimits& limits)
{
    if (file.size() < 26 || !file.startsWith("BM"))
        return {};
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qint64 pixels = dword(p + 10);
    if (pixels < 14 + 12 || pixels > file.size())
        return {};
    return read(p + 14, file.size() - 14, limits, qsizetype(pixels - 14));
}

} // namespace koral
