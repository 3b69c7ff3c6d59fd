#pragma once
// The kept copies of pages in the catalogue: each is one HTML file of the
// archive folder (see engine/kept_pages.h), "NETADDR-<row>.html" for an item
// and "WEBPAGES-<row>.html" for a web page, and a downloaded file of its
// record (NETFILES, ID "KEPT") that names it, with the day it was kept and
// its size in its description. Beside the copy, "<name>.txt" holds the
// page's readable text for the search.

#include "catalog/page_keeper.h"
#include "catalog/url_duplicates.h"
#include "data/error_codes.h"

#include <optional>
#include <QHash>

namespace koral {

inline constexpr const char* KeptCopyId = "KEPT";

struct KeptCopy
{
    QString file;     // the owner's file, "NETADDR" or "WEBPAGES"
    QString id;       // the owner's ID
    QString fileName; // as the NETFILES record holds it
    QString path;     // absolute
    qint32 date = 0;  // the day it was kept
    qint64 size = 0;  // bytes, as the file is now
    qint64 row = 0;   // of the NETFILES record

    bool exists() const;
};

// The key of an owner in keptCopies().
QString keptCopyKey(const QString& file, const QString& id);
// Every kept copy of the catalogue by its owner.
QHash<QString, KeptCopy> keptCopies(Edition edition = Edition::Full);
std::optional<KeptCopy> keptCopyOf(const QString& file, const QString& id,
                                   Edition edition = Edition::Full);
// Whether a NETFILES file name names a kept copy of the archive folder.
bool isKeptCopyName(const QString& fileName);

// Opens the copy in the desktop's browser as a file: URL; whether it started.
bool openKeptCopy(const KeptCopy& copy);

// Writes the copy of record to the archive folder, then adds or updates its
// NETFILES record; 0 or an error code, with *why.
ErrorCode storeKeptCopy(const UrlRecord& record, const KeptPage& page, QString* why = nullptr);

} // namespace koral
