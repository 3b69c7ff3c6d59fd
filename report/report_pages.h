#pragma once
// The pages a report produced. A page is drawn on demand onto any painter
// (an image for the preview, a printer, a PDF file), so that text stays text
// and memory does not grow with the number of pages.

#include "data/error_codes.h"

#include <atomic>
#include <memory>
#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;
class QRectF;

namespace koral {

class ReportPages
{
public:
    virtual ~ReportPages() = default;
    virtual int pageCount() const = 0;
    // Millimetres, as printed.
    virtual QSizeF pageSize() const = 0;
    // The records of the view the report read; -1 where not known.
    virtual qint64 recordCount() const { return -1; }
    // Draws page (1 to pageCount) scaled to fill target, in the painter's
    // coordinates. Drawing may run on any thread; it ends early, the page
    // unfinished, once *stop is set.
    virtual void paintPage(int page, QPainter& painter, const QRectF& target,
                           const std::atomic_bool* stop) const = 0;
    void paintPage(int page, QPainter& painter, const QRectF& target) const
    {
        paintPage(page, painter, target, nullptr);
    }
};

// A page as an image at the given resolution, on white (unfinished once
// *stop is set).
QImage renderPageImage(const ReportPages& pages, int page, double dotsPerInch = 96,
                       const std::atomic_bool* stop = nullptr);

// Every page (or pages first to last, 0 for the last page) into a PDF file,
// text as text. Returns 0, or an error code with *error saying why.
ErrorCode writePdf(const ReportPages& pages, const QString& path, const QString& title,
                   QString* error = nullptr, int first = 1, int last = 0);

// Every page to the printer (its page range honoured). Returns 0, or an
// error code with *error saying why.
ErrorCode printPages(const ReportPages& pages, QPrinter& printer, QString* error = nullptr);

// The pages the preview shows: the running report's, set before the preview
// is called.
void setPreviewPages(std::shared_ptr<const ReportPages> pages);
std::shared_ptr<const ReportPages> previewPages();

} // namespace koral
