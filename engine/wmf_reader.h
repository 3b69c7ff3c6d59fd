#pragma once
// Reads Windows metafiles (with or without the placeable header) through
// libwmf: the metafile is played into a vector drawing, which is rendered at
// the size asked for. The library is used only here; a file it cannot play
// gives a null image.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace koral {

class WmfReader
{
public:
    // True when data begins like a metafile (its first bytes only).
    static bool canRead(const QByteArray& data);
    // The picture drawn to fit within fit (its own proportions kept), or a
    // null image.
    static QImage read(const QByteArray& data, const QSize& fit);
};

} // namespace koral
