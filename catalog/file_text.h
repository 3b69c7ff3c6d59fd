#pragma once
// The readable text of a downloaded file for the search: a web page's text
// as it shows (no script, no style), a plain text file as it is, a PDF's
// text page by page in reading order (Qt's PDF module, which keeps columns
// apart and reads ligatures as their letters). Reading is bounded: a file
// larger than the limit, pages beyond the limit and text beyond the limit
// are not read. A file that cannot be read says why.

#include <QByteArray>
#include <QString>

namespace koral {

struct FileTextLimits
{
    qint64 maxBytes = 64 * 1024 * 1024; // of the file
    int maxPages = 2000;                // of a PDF
    int maxChars = 1000000;             // of the text kept
};

struct FileText
{
    QString text;
    QString error; // why the file was not read; empty when it was
};

// What a file is by its name: "html", "text", "pdf"; empty for any other.
QString fileTextKind(const QString& fileName);
// The text of a file of that kind (read by the link check's module, see
// link_checker.h; where it cannot be loaded, the error says so).
FileText readFileText(const QString& path, const FileTextLimits& limits = {});

} // namespace koral
