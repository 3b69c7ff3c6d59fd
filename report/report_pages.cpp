#include "report/report_pages.h"

#include "data/error_codes.h"

#include <mutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace koral {

namespace {

QPageLayout layoutFor(const ReportPages& pages)
{
    const QSizeF size = pages.pageSize();
    const bool landscape = size.width() > size.height();
    const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Millimeter);
    return QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Draws pages first to last onto a paged device that is already set up.
ErrorCode paintAll(const ReportPages& pages, QPagedPaintDevice& device, int first, int last,
                   QString* error)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("The output could not be started.");
        return FileSystemError;
    }
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        const QRectF target(QPointF(0, 0), QSizeF(device.width(), device.height()));
        pages.paintPage(page, painter, target);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The output could not be finished.");
        return FileSystemError;
    }
    return NoError;
}

std::mutex previewMutex;
std::shared_ptr<const ReportPages> currentPreview;

} // namespace

QImage renderPageImage(const ReportPages& pages, int page, double dotsPerInch,
                       const std::atomic_bool* stop)
{
    const QSizeF mm = pages.pageSize();
    const QSize pixels(qMax(1, qRound(mm.width() / 25.4 * dotsPerInch)),
                       qMax(1, qRound(mm.height() / 25.4 * dotsPerInch)));
    QImage image(pixels, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    pages.paintPage(page, painter, QRectF(QPointF(0, 0), QSizeF(pixels)), stop);
    return image;
}

ErrorCode writePdf(const ReportPages& pages, const QString& path, const QString& title,
                   QString* error, int first, int last)
{
    if (pages.pageCount() < 1) {
        if (error)
            *error = QStringLiteral("The report has no pages.");
        return RecordNotAvailable;
    }
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("No file was named for the PDF.");
        return FileSystemError;
    }
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Koral"));
    writer.setResolution(300);
    writer.setPageLayout(layoutFor(pages));
    last = last > 0 ? qBound(1, last, pages.pageCount()) : pages.pageCount();
    first = qBound(1, first, last);
    return paintAll(pages, writer, first, last, error);
}

ErrorCode printPages(const ReportPages& pages, QPrinter& printer, QString* error)
{
    if (pages.pageCount() < 1) {
        if (error)
            *error = QStringLiteral("The report has no pages.");
        return RecordNotAvailable;
    }
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pages));
    int first = 1;
    int last = pages.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(1, printer.fromPage(), last);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() : last, last);
    }
    return paintAll(pages, printer, first, last, error);
}

void setPreviewPages(std::shared_ptr<const ReportPages> pages)
{
    std::lock_guard lock(previewMutex);
    currentPreview = std::move(pages);
}

std::shared_ptr<const ReportPages> previewPages()
{
    std::lock_guard lock(previewMutex);
    return currentPreview;
}

} // namespace koral
