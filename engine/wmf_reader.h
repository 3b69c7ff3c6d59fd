#pragma once
// Reads Windows metafiles (with or without the placeable header) by playing
// their records straight onto a QPainter, at the size the picture is shown.
// Texts are converted from their font's character set; a record that cannot
// be read is passed over, so a damaged metafile shows what could be drawn.
// The work is bounded: records played, time, bitmap pixels, points, and a stop flag
// the caller may raise (a window closing) ends the play at once.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>

namespace koral {

struct WmfLimits
{
    qint64 maxRecords = 250'000;       // records played; the rest are left undrawn
    int maxMilliseconds = 2000;        // time spent playing
    qint64 maxBitmapPixels = 16 << 20; // bitmap pixels decoded, all records together
    qint64 maxPoints = 1 << 20;        // points of lines and polygons, all records together
    const std::atomic<bool>* stop = nullptr;
};

// How a play went, for the caller that wants to know.
struct WmfPlay
{
    qint64 records = 0;
    bool cut = false; // stopped by a limit or the stop flag before the end
};

class WmfReader
{
public:
    // True when data begins like a metafile (its first bytes only).
    static bool canRead(const QByteArray& data);
    // The picture drawn to fit within fit (its own proportions kept), or a
    // null image when data is no metafile at all.
    static QImage read(const QByteArray& data, const QSize& fit, const WmfLimits& limits = {},
                       WmfPlay* play = nullptr);
};

} // namespace koral
