#include "engine/pcx_reader.h"

#include <cstring>
#include <vector>

namespace koral {

namespace {

constexpr int HeaderSize = 128;
constexpr int MaxSide = 0xffff + 1;

int word(const QByteArray& data, int at)
{
    return quint8(data[at]) | quint8(data[at + 1]) << 8;
}

// The 16 colours of the display the planar pictures were made for, used when
// the header's own palette is blank.
constexpr QRgb StandardColours[16] = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff,
};

QList<QRgb> headerPalette(const QByteArray& data, int colours)
{
    QList<QRgb> table;
    bool blank = true;
    for (int i = 0; i < 48; ++i)
        blank = blank && data[16 + i] == 0;
    for (int i = 0; i < colours; ++i) {
        if (blank)
            table << StandardColours[i % 16];
        else
            table << qRgb(quint8(data[16 + 3 * i]), quint8(data[17 + 3 * i]),
                          quint8(data[18 + 3 * i]));
    }
    return table;
}

// Unpacks the scan lines one after the other; a run may go on into the next
// line. False when the data ends before the last line is complete.
class Unpacker
{
public:
    Unpacker(const QByteArray& data, bool encoded, qsizetype end)
        : m_data(reinterpret_cast<const quint8*>(data.constData())), m_end(end), m_encoded(encoded)
    {}
    bool line(quint8* out, int size)
    {
        for (int i = 0; i < size;) {
            if (m_run > 0) {
                const int n = std::min(m_run, size - i);
                std::memset(out + i, m_value, size_t(n));
                m_run -= n;
                i += n;
                continue;
            }
            if (m_at >= m_end)
                return false;
            const quint8 b = m_data[m_at++];
            if (m_encoded && (b & 0xc0) == 0xc0) {
                if (m_at >= m_end)
                    return false;
                m_run = b & 0x3f;
                m_value = m_data[m_at++];
            } else {
                out[i++] = b;
            }
        }
        return true;
    }

private:
    const quint8* m_data;
    qsizetype m_end;
    qsizetype m_at = HeaderSize;
    bool m_encoded;
    int m_run = 0;
    quint8 m_value = 0;
};

} // namespace

bool PcxReader::canRead(const QByteArray& data)
{
    return data.size() >= HeaderSize && quint8(data[0]) == 0x0a && quint8(data[1]) <= 5 &&
           quint8(data[2]) <= 1;
}

bool PcxReader::readHeader(const QByteArray& data, PcxHeader& h)
{
    if (!canRead(data))
        return false;
    const int xMin = word(data, 4), yMin = word(data, 6);
    const int xMax = word(data, 8), yMax = word(data, 10);
    if (xMax < xMin || yMax < yMin)
        return false;
    h.width = xMax - xMin + 1;
    h.height = yMax - yMin + 1;
    h.encoded = data[2] == 1;
    h.bitsPerPixel = quint8(data[3]);
    h.planes = quint8(data[65]);
    h.bytesPerLine = word(data, 66);
    const bool known = (h.bitsPerPixel == 1 && (h.planes == 1 || h.planes == 4)) ||
                       (h.bitsPerPixel == 2 && h.planes == 1) ||
                       (h.bitsPerPixel == 4 && h.planes == 1) ||
                       (h.bitsPerPixel == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
    // Each plane's line holds at least the picture's width.
    return known && h.width <= MaxSide && h.height <= MaxSide &&
           qint64(h.bytesPerLine) * 8 >= qint64(h.width) * h.bitsPerPixel;
}

QImage PcxReader::read(const QByteArray& data, qint64 maxPixels)
{
    PcxHeader h;
    if (!readHeader(data, h) || qint64(h.width) * h.height > maxPixels)
        return {};
    const bool truecolour = h.bitsPerPixel == 8 && h.planes >= 3;
    const bool alpha = truecolour && h.planes == 4;
    qsizetype end = data.size();
    QList<QRgb> palette;
    if (h.bitsPerPixel == 8 && h.planes == 1) {
        // 256 colours after a marker byte at the end; without them, grey.
        if (data.size() >= HeaderSize + 769 && quint8(data[data.size() - 769]) == 0x0c) {
            end = data.size() - 769;
            const auto* p = reinterpret_cast<const quint8*>(data.constData()) + end + 1;
            for (int i = 0; i < 256; ++i)
                palette << qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        } else {
            for (int i = 0; i < 256; ++i)
                palette << qRgb(i, i, i);
        }
    } else if (h.bitsPerPixel == 1 && h.planes == 1) {
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (!truecolour) {
        palette = headerPalette(data, 1 << (h.bitsPerPixel * h.planes));
    }

    QImage image(h.width, h.height,
                 alpha        ? QImage::Format_ARGB32
                 : truecolour ? QImage::Format_RGB32
                              : QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    if (!truecolour)
        image.setColorTable(palette);
    std::vector<quint8> line(size_t(h.bytesPerLine) * size_t(h.planes));
    Unpacker unpack(data, h.encoded, end);
    for (int y = 0; y < h.height; ++y) {
        if (!unpack.line(line.data(), int(line.size())))
            return {};
        const quint8* in = line.data();
        uchar* out = image.scanLine(y);
        if (truecolour) {
            auto* px = reinterpret_cast<QRgb*>(out);
            const int bpl = h.bytesPerLine;
            // A fourth plane is the opacity.
            for (int x = 0; x < h.width; ++x)
                px[x] = qRgba(in[x], in[bpl + x], in[2 * bpl + x], alpha ? in[3 * bpl + x] : 255);
        } else if (h.bitsPerPixel == 8) {
            std::memcpy(out, in, size_t(h.width));
        } else if (h.planes == 1) {
            // Packed pixels, the leftmost in the high bits.
            const int bits = h.bitsPerPixel;
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < h.width; ++x)
                out[x] = (in[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask;
        } else {
            // Four planes of one bit each, the first the lowest bit.
            for (int x = 0; x < h.width; ++x) {
                int v = 0;
                for (int p = 0; p < h.planes; ++p)
                    v |= ((in[p * h.bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                out[x] = uchar(v);
            }
        }
    }
    return image;
}

} // namespace koral
