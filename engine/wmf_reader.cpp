#include "engine/wmf_reader.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <QPainter>
#include <QSvgRenderer>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace koral {

namespace {

quint32 dword(const QByteArray& data, int at)
{
    return quint8(data[at]) | quint8(data[at + 1]) << 8 | quint8(data[at + 2]) << 16 |
           quint32(quint8(data[at + 3])) << 24;
}

quint16 word(const QByteArray& data, int at)
{
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

// Where the device-independent bitmap starts inside a record's parameters,
// for the records that carry one; -1 for the others.
int bitmapOffset(quint16 function, quint32 words)
{
    switch (function) {
    case 0x0F43: // stretch a bitmap to the device
        return 22;
    case 0x0B41: // stretch-blit with a bitmap (the short form has none)
        return words > 14 ? 20 : -1;
    case 0x0940: // blit with a bitmap (the short form has none)
        return words > 12 ? 16 : -1;
    case 0x0D33: // bitmap to the device
        return 18;
    case 0x0142: // pattern brush from a bitmap
        return 4;
    default:
        return -1;
    }
}

// Every bitmap the metafile carries has a header the library can read
// safely: a known header size, one plane, a known depth, uncompressed or
// with bit fields, sides within bounds, and the pixels it declares present.
// The library's own bitmap reader trusts these and can spin on a damaged
// one, so a metafile with such a bitmap shows nothing.
bool bitmapsSound(const QByteArray& data)
{
    int at = dword(data, 0) == 0x9ac6cdd7 ? 22 : 0;
    at += 18; // the metafile header
    while (at + 6 <= data.size()) {
        const quint32 words = dword(data, at);
        const quint16 function = word(data, at + 4);
        if (function == 0 || words < 3)
            break; // the end record, or the end of what can be read
        const qint64 end = qint64(at) + qint64(words) * 2;
        const int offset = bitmapOffset(function, words);
        if (offset >= 0) {
            const qint64 header = qint64(at) + 6 + offset;
            const qint64 available = std::min<qint64>(end, data.size()) - header;
            if (available < 40)
                return false;
            const int h = int(header);
            const quint32 size = dword(data, h);
            const qint64 width = qint32(dword(data, h + 4));
            const qint64 height = std::abs(qint64(qint32(dword(data, h + 8))));
            const int planes = word(data, h + 12);
            const int depth = word(data, h + 14);
            const quint32 compression = dword(data, h + 16);
            const quint32 used = dword(data, h + 32);
            if (size < 40 || size > 124 || planes != 1 || width < 1 || width > 4096 || height < 1 ||
                height > 4096 || (compression != 0 && compression != 3))
                return false;
            if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
                return false;
            // The palette: as many colours as the header says are used (all
            // the depth allows when it says none), at most what the depth
            // can index, or 256 beside a deeper bitmap.
            const qint64 most = depth <= 8 ? (qint64(1) << depth) : 256;
            if (used > most)
                return false;
            const qint64 colours =
                (depth <= 8 && used == 0 ? most : qint64(used)) + (compression == 3 ? 3 : 0);
            const qint64 stride = (width * depth + 31) / 32 * 4;
            if (available < qint64(size) + colours * 4 + stride * height)
                return false;
        }
        at = int(std::min<qint64>(end, data.size()));
    }
    return true;
}

// The library keeps state of its own beyond each player: one play at a time.
std::mutex& playLock()
{
    static std::mutex lock;
    return lock;
}

// The metafile as a vector drawing, or empty.
QByteArray toDrawing(const QByteArray& data)
{
    if (!bitmapsSound(data))
        return {};
    std::lock_guard<std::mutex> hold(playLock());
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    QByteArray drawing;
    // The library reads the buffer, never writes it.
    QByteArray copy = data;
    wmfD_Rect box;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size())) ==
            wmf_E_None &&
        wmf_scan(api, 0, &box) == wmf_E_None) {
        unsigned int width = 0, height = 0;
        wmf_display_size(api, &width, &height, 72, 72);
        wmf_svg_t* svg = WMF_SVG_GetData(api);
        svg->out = wmf_stream_create(api, nullptr);
        svg->Description = const_cast<char*>("picture");
        svg->bbox = box;
        svg->width = std::clamp(width, 1u, 4096u);
        svg->height = std::clamp(height, 1u, 4096u);
        // Bitmaps go inside the drawing, never into files beside it.
        svg->flags |= WMF_SVG_INLINE_IMAGES;
        const bool played = svg->out && wmf_play(api, 0, &box) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        if (svg->out)
            wmf_stream_destroy(api, svg->out, &text, &length);
        if (played && text)
            drawing = QByteArray(text, qsizetype(length));
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return drawing;
}

} // namespace

bool WmfReader::canRead(const QByteArray& data)
{
    if (data.size() < 18)
        return false;
    if (dword(data, 0) == 0x9ac6cdd7) // the placeable header's key
        return data.size() >= 22 + 18;
    // The plain header: memory or disk metafile, nine words long, version 1 or 3.
    const int type = quint8(data[0]) | quint8(data[1]) << 8;
    const int words = quint8(data[2]) | quint8(data[3]) << 8;
    const int version = quint8(data[4]) | quint8(data[5]) << 8;
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

QImage WmfReader::read(const QByteArray& data, const QSize& fit)
{
    if (!canRead(data) || fit.isEmpty())
        return {};
    const QByteArray drawing = toDrawing(data);
    if (drawing.isEmpty())
        return {};
    QSvgRenderer renderer(drawing);
    if (!renderer.isValid())
        return {};
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        size = fit;
    size.scale(fit.boundedTo(QSize(4096, 4096)), Qt::KeepAspectRatio);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace koral
