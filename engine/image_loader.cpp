#include "engine/image_loader.h"

#include "engine/dib_reader.h"
#include "engine/kept_pages.h"
#include "engine/pcx_reader.h"
#include "engine/wmf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>

namespace koral {

namespace {

bool withinLimits(const QSize& size, const ImageLimits& limits)
{
    return size.isValid() && !size.isEmpty() && size.width() <= limits.maxSide &&
           size.height() <= limits.maxSide &&
           qint64(size.width()) * size.height() <= limits.maxPixels;
}

QImage kept(QImage image, const ImageLimits& limits)
{
    if (image.isNull())
        return {};
    if (image.width() > limits.keep.width() || image.height() > limits.keep.height())
        image = image.scaled(limits.keep, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Of an icon's images, the smallest that fills the box, or the largest.
int nearestIcon(QImageReader& reader, const QSize& box)
{
    int best = 0;
    qint64 bestArea = -1;
    bool bestFills = false;
    for (int i = 0; i < reader.imageCount() && i < 256 && reader.jumpToImage(i); ++i) {
        const QSize size = reader.size();
        const qint64 area = qint64(size.width()) * size.height();
        const bool fills =
            !box.isEmpty() && size.width() >= box.width() && size.height() >= box.height();
        const bool better = fills ? !bestFills || area < bestArea : !bestFills && area > bestArea;
        if (better) {
            best = i;
            bestArea = area;
            bestFills = fills;
        }
    }
    return best;
}

} // namespace

namespace {

// A kept copy of a page (see kept_pages.h) drawn as a preview: its text and
// layout as a rich text document shows it, on the width of a small window.
// The copy was cleaned when it was kept: nothing in it runs or loads.
QImage keptCopyPreview(const QString& path, const ImageLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxFileBytes)
        return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.read(limits.maxFileBytes)));
    document.setTextWidth(640);
    const QSize size(640, std::clamp(int(document.size().height()), 1, 800));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

QImage ImageLoader::load(const QString& path, const ImageLimits& limits)
{
    if (path.trimmed().isEmpty())
        return {};
    const QFileInfo info(KeptPages::pathOf(path.trimmed()));
    if (info.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0 &&
        info.absolutePath() == KeptPages::folder())
        return keptCopyPreview(info.absoluteFilePath(), limits);
    QFile file(path.trimmed());
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxFileBytes)
        return {};
    return decode(file.read(limits.maxFileBytes), limits);
}

QImage ImageLoader::decode(const QByteArray& data, const ImageLimits& limits)
{
    if (data.isEmpty())
        return {};
    if (PcxReader::canRead(data)) {
        PcxHeader header;
        if (!PcxReader::readHeader(data, header) ||
            !withinLimits({header.width, header.height}, limits))
            return {};
        return kept(PcxReader::read(data, limits.maxPixels), limits);
    }
    if (WmfReader::canRead(data)) {
        WmfLimits work;
        work.stop = limits.stop;
        const QSize fit = limits.box.isEmpty() ? limits.keep : limits.box.boundedTo(limits.keep);
        return WmfReader::read(data, fit, work);
    }
    if (DibReader::isShortHeaderBmp(data))
        return kept(DibReader::readBmp(data, {limits.maxSide, limits.maxPixels}), limits);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Whatever the header says, no more than this is allocated.
    reader.setAllocationLimit(int(limits.maxPixels * 4 / (1 << 20)) + 1);
    if (!reader.canRead())
        return {};
    // A photo is stored as the camera was held; its tag says how to turn it.
    reader.setAutoTransform(true);
    if (reader.format() == "ico" && reader.imageCount() > 1)
        reader.jumpToImage(nearestIcon(reader, limits.box));
    // A reader that cannot tell the size beforehand is held by the
    // allocation limit.
    const QSize declared = reader.size();
    if (declared.isValid() && !withinLimits(declared, limits))
        return {};
    // A reader that can (JPEG) decodes a large picture straight to the size kept.
    if (declared.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        (declared.width() > limits.keep.width() || declared.height() > limits.keep.height()))
        reader.setScaledSize(declared.scaled(limits.keep, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return withinLimits(image.size(), limits) ? kept(image, limits) : QImage();
}

} // namespace koral
