#pragma once
// The browsers' own bookmark stores, in the form of a bookmark file's folders
// and links, so that an import maps them exactly as it maps a file: the rows
// of Firefox's places database, and the Bookmarks file of Chromium and of the
// browsers built on it. Qt Core only; reading the stores where they lie is in
// browser_profiles.h.

#include "catalog/bookmark_file.h"

namespace koral::bookmarks {

// One row of the places database's bookmarks with what belongs to it.
struct PlacesRow
{
    enum Type
    {
        Link = 1,
        Folder = 2,
        Separator = 3,
    };
    qint64 id = 0;
    qint64 parent = 0;
    int type = 0;
    qint64 position = 0;
    QString title;
    QString guid;
    QString url; // links only
    QString keyword;
    QString description;
    qint64 added = 0;    // microseconds since 1970
    qint64 modified = 0; // likewise
};

// The tree the rows make, as the browser's own bookmark file shows it: the
// menu's links at the top, the toolbar's, the other and the mobile bookmarks
// in folders of those names, each link with the tags of its address (the
// folders of the tags root) in alphabetical order. Rows in a loop, rows whose
// parent is missing and the tags root's own links are left out; folders
// deeper than MaximumFolderDepth are kept at that depth.
ParseStatus placesTree(const QList<PlacesRow>& rows, BookmarkList& out);

// A Chromium Bookmarks file (JSON): the bookmark bar, other and mobile
// bookmarks as folders of their names, dates from Chromium's epoch.
ParseStatus parseChromium(const QByteArray& json, BookmarkList& out);

// Chromium's dates: microseconds since 1601 as text; seconds since 1970, 0
// for anything else.
qint64 secondsFromChromium(const QString& value);

} // namespace koral::bookmarks
