#pragma once
// Small picture files made here for the image tests: PCX in each depth the
// reader knows, GIF (Qt reads it but writes none) and a Windows metafile,
// each written byte by byte from a known picture.

#include <algorithm>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace koral::test {

inline void putWord(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}
inline void putDword(QByteArray& out, quint32 v)
{
    putWord(out, int(v & 0xffff));
    putWord(out, int(v >> 16));
}

// Run-length packs bytes the PCX way; runs stop at the end of each line.
inline void packPcxLine(QByteArray& out, const QByteArray& line)
{
    for (qsizetype i = 0; i < line.size();) {
        qsizetype n = 1;
        while (i + n < line.size() && n < 63 && line[i + n] == line[i])
            ++n;
        if (n > 1 || (quint8(line[i]) & 0xc0) == 0xc0)
            out.append(char(0xc0 | n));
        out.append(line[i]);
        i += n;
    }
}

// image: Indexed8 for 1, 2, 4 and 8 bits (planes 1, or 4 for 16 colours in
// planes), RGB32 for bits 8 with 3 planes, ARGB32 with 4 (the last the opacity). A file broken off
// after cut bytes when cut is positive.
inline QByteArray pcxFile(const QImage& image, int bits, int planes, bool encoded = true)
{
    const int w = image.width(), h = image.height();
    const int bytesPerLine = ((w * bits + 7) / 8 + 1) & ~1;
    QByteArray out;
    out.append(char(0x0a));
    out.append(char(5));
    out.append(char(encoded ? 1 : 0));
    out.append(char(bits));
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, w - 1);
    putWord(out, h - 1);
    putWord(out, 72);
    putWord(out, 72);
    QByteArray palette(48, 0);
    if (bits * planes <= 4 && !(bits == 1 && planes == 1))
        for (int i = 0; i < image.colorCount() && i < 16; ++i) {
            palette[3 * i] = char(qRed(image.color(i)));
            palette[3 * i + 1] = char(qGreen(image.color(i)));
            palette[3 * i + 2] = char(qBlue(image.color(i)));
        }
    out.append(palette);
    out.append(char(0));
    out.append(char(planes));
    putWord(out, bytesPerLine);
    putWord(out, 1);
    out.append(QByteArray(128 - out.size(), 0));
    for (int y = 0; y < h; ++y) {
        QByteArray line(bytesPerLine * planes, 0);
        for (int x = 0; x < w; ++x) {
            if (bits == 8 && planes >= 3) {
                const QRgb c = image.pixel(x, y);
                line[x] = char(qRed(c));
                line[bytesPerLine + x] = char(qGreen(c));
                line[2 * bytesPerLine + x] = char(qBlue(c));
                if (planes == 4)
                    line[3 * bytesPerLine + x] = char(qAlpha(c));
            } else if (planes == 4) {
                const int v = image.pixelIndex(x, y);
                for (int p = 0; p < 4; ++p)
                    if (v & (1 << p))
                        line[p * bytesPerLine + x / 8] =
                            char(line[p * bytesPerLine + x / 8] | (0x80 >> (x % 8)));
            } else {
                const int perByte = 8 / bits;
                const int v = image.pixelIndex(x, y);
                const int shift = (perByte - 1 - x % perByte) * bits;
                line[x / perByte] = char(line[x / perByte] | (v << shift));
            }
        }
        if (encoded)
            packPcxLine(out, line);
        else
            out.append(line);
    }
    if (bits == 8 && planes == 1) {
        out.append(char(0x0c));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < image.colorCount() ? image.color(i) : 0;
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return out;
}

// A GIF of an Indexed8 picture of at most four colours. Each pixel is its
// own code, with a clear code after every two so that codes stay 3 bits.
inline QByteArray gifFile(const QImage& image)
{
    QByteArray out("GIF89a");
    putWord(out, image.width());
    putWord(out, image.height());
    out.append(char(0x81)); // a global table of 4 colours
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 4; ++i) {
        const QRgb c = i < image.colorCount() ? image.color(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, image.width());
    putWord(out, image.height());
    out.append(char(0));
    out.append(char(2)); // minimum code size
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    const auto code = [&](int c) {
        acc |= quint32(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (n++ % 2 == 0)
                code(4);
            code(image.pixelIndex(x, y));
        }
    code(5);
    if (bits > 0)
        data.append(char(acc & 0xff));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(';');
    return out;
}

// A metafile written record by record, with the placeable header of a
// picture of width x height logical units.
struct WmfWriter
{
    QByteArray records;
    int objects = 0;

    WmfWriter& record(int function, const QList<int>& words, const QByteArray& bytes = {},
                      const QList<int>& after = {})
    {
        QByteArray padded = bytes;
        if (padded.size() % 2)
            padded.append(char(0));
        putDword(records, quint32(3 + words.size() + padded.size() / 2 + after.size()));
        putWord(records, function);
        for (int w : words)
            putWord(records, w);
        records.append(padded);
        for (int w : after)
            putWord(records, w);
        return *this;
    }
    static QList<int> colour(QRgb c) { return {qRed(c) | qGreen(c) << 8, qBlue(c)}; }
    // Creates an object and selects it (objects are never deleted here).
    WmfWriter& pen(int style, int width, QRgb c)
    {
        record(0x02fa, QList<int>{style, width, 0} + colour(c));
        return select();
    }
    WmfWriter& brush(int style, QRgb c, int hatch = 0)
    {
        record(0x02fc, QList<int>{style} + colour(c) + QList<int>{hatch});
        return select();
    }
    WmfWriter& font(int height, int charset, const QByteArray& face)
    {
        QByteArray b(8, 0);
        b[3] = char(charset);
        b.append(face.leftJustified(32, '\0', true));
        record(0x02fb, {height, 0, 0, 0, 400}, b);
        return select();
    }
    WmfWriter& select() { return record(0x012d, {objects++}); }
    WmfWriter& rect(int left, int top, int right, int bottom)
    {
        return record(0x041b, {bottom, right, top, left});
    }
    WmfWriter& text(int x, int y, const QByteArray& bytes)
    {
        return record(0x0521, {int(bytes.size())}, bytes, {y, x});
    }
    WmfWriter& points(int function, const QList<QPoint>& ps)
    {
        QList<int> w{int(ps.size())};
        for (QPoint p : ps)
            w << p.x() << p.y();
        return record(function, w);
    }

    QByteArray file(int width, int height, bool ended = true) const
    {
        QByteArray body = records;
        if (ended) {
            putDword(body, 3);
            putWord(body, 0);
        }
        QByteArray header;
        putWord(header, 1); // in memory
        putWord(header, 9); // header words
        putWord(header, 0x300);
        putDword(header, quint32((18 + body.size()) / 2));
        putWord(header, objects);
        quint32 largest = 3; // the largest record, in words
        for (qsizetype at = 0; at + 4 <= body.size();) {
            const quint32 words = qFromLittleEndian<quint32>(body.constData() + at);
            largest = std::max(largest, words);
            at += qsizetype(words) * 2;
        }
        putDword(header, largest);
        putWord(header, 0);
        QByteArray placeable;
        putDword(placeable, 0x9ac6cdd7);
        putWord(placeable, 0);
        putWord(placeable, 0);
        putWord(placeable, 0);
        putWord(placeable, width);
        putWord(placeable, height);
        putWord(placeable, 1440);
        putDword(placeable, 0);
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= quint8(placeable[2 * i]) | quint8(placeable[2 * i + 1]) << 8;
        putWord(placeable, sum);
        return placeable + header + body;
    }
};

// White on the whole picture, red on its left half.
inline QByteArray wmfFile(int width = 400, int height = 200)
{
    WmfWriter w;
    w.record(0x020b, {0, 0});          // window origin
    w.record(0x020c, {height, width}); // window extent
    w.brush(0, qRgb(255, 255, 255)).pen(5, 0, 0).rect(0, 0, width, height);
    w.brush(0, qRgb(255, 0, 0)).rect(0, 0, width / 2, height);
    return w.file(width, height);
}

// A picture of four colours in four blocks, for the paletted files.
inline QImage quarters(int w, int h, const QList<QRgb>& colours)
{
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable(colours);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, uint((x * 2 / w + 2 * (y * 2 / h)) % colours.size()));
    return image;
}

} // namespace koral::test
