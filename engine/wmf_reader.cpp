#include "engine/wmf_reader.h"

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

// The library keeps state of its own beyond each player: one play at a time.
std::mutex& playLock()
{
    static std::mutex lock;
    return lock;
}

// The metafile as a vector drawing, or empty.
QByteArray toDrawing(const QByteArray& data)
{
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
