#pragma once
// The addresses the catalogue takes, from a bookmark file or the browser.

#include <QString>

namespace koral {

// An address the catalogue takes: a scheme ("https:", "ftp:", "file:"...),
// at most as long as the item's address holds, no control characters, and
// none of the schemes that run code or name a browser's own queries.
bool usableAddress(const QString& url);

} // namespace koral
