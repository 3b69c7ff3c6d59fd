#pragma once
// Keeping a catalogue in step with a browser profile: what the last import
// from a profile brought in, so that the next one brings in only the links
// that are new or changed there since. One small file per catalogue and
// profile in the user's own folder (never in the catalogue's data folder,
// which is handed on and backed up). Qt Core only.

#include "catalog/bookmark_file.h"

#include <QHash>
#include <QString>

namespace koral::bookmarks {

struct SyncCounts
{
    int added = 0;     // links the last import did not see
    int changed = 0;   // links whose address, title, folders, tags, keyword or description changed
    int unchanged = 0; // left out
};

class BookmarkSync
{
public:
    // The state of one catalogue (its items file) and one store, kept in
    // folder.
    BookmarkSync(const QString& folder, const QString& catalogue, const QString& store);

    bool hasHistory() const { return !m_seen.isEmpty(); }
    // Reads the state an earlier import left; a missing or unreadable file
    // is no history.
    void load();
    // The links of list that are new or changed since the remembered import.
    BookmarkList changedSince(const BookmarkList& list, SyncCounts& counts) const;
    // Remembers every link of list as imported; false when the file cannot
    // be written (the import itself stands).
    bool remember(const BookmarkList& list, QString* error = nullptr);
    QString fileName() const { return m_file; }

    // What identifies a link from one import to the next, and what it holds.
    static QString identity(const Bookmark& b);
    static QByteArray digest(const Bookmark& b);

private:
    QString m_file;
    QHash<QString, QByteArray> m_seen;
};

} // namespace koral::bookmarks
