#include "catalog/link_check/file_text_reader.h"

#include "catalog/page_cleaner.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>

namespace koral {

FileText textOfBytesHere(const QByteArray& bytes, const QString& kind, const FileTextLimits& limits)
{
    FileText out;
    if (looksBinary(bytes)) {
        out.error = QStringLiteral("its content is no text");
        return out;
    }
    const QString text = decodePage(bytes, {});
    out.text = (kind == u"html" ? pageText(text) : text.simplified()).left(limits.maxChars);
    return out;
}

FileText readFileTextHere(const QString& path, const FileTextLimits& limits)
{
    FileText out;
    const QFileInfo info(path);
    const QString kind = fileTextKind(path);
    if (kind.isEmpty()) {
        out.error = QStringLiteral("no text is read from this kind of file");
        return out;
    }
    if (!info.isFile()) {
        out.error = QStringLiteral("the file is not there");
        return out;
    }
    if (info.size() > limits.maxBytes) {
        out.error = QStringLiteral("larger than %1 MB").arg(limits.maxBytes / (1024 * 1024));
        return out;
    }
    if (kind != u"pdf") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = f.errorString();
            return out;
        }
        return textOfBytesHere(f.readAll(), kind, limits);
    }
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None ||
        pdf.status() != QPdfDocument::Status::Ready) {
        out.error = QStringLiteral("not a PDF that can be read");
        return out;
    }
    const int pages = std::min(pdf.pageCount(), limits.maxPages);
    for (int p = 0; p < pages && out.text.size() < limits.maxChars; ++p)
        out.text += pdf.getAllText(p).text() + u'\n';
    out.text = out.text.simplified().left(limits.maxChars);
    return out;
}

} // namespace koral

// The module's entry for the text of files, for a program of the same
// version only.
extern "C" __attribute__((visibility("default"))) bool
koral_file_text(const char* version, const QString& path, const koral::FileTextLimits& limits,
                koral::FileText* out)
{
    if (qstrcmp(version, KORAL_VERSION) != 0)
        return false;
    *out = koral::readFileTextHere(path, limits);
    return true;
}
