#pragma once
// The text of downloaded files (see catalog/file_text.h), read with the HTML
// parser and the PDF reader, in the link check's module.

#include "catalog/file_text.h"

namespace koral {

FileText readFileTextHere(const QString& path, const FileTextLimits& limits = {});
// The text of a web page's or a text file's bytes.
FileText textOfBytesHere(const QByteArray& bytes, const QString& kind,
                         const FileTextLimits& limits = {});

} // namespace koral
