#pragma once
// The browsers' profiles on this machine and their bookmarks, read where
// they lie and never written: Firefox's (profiles.ini in the usual, Debian
// ESR, snap and flatpak folders) and those of Chromium, Google Chrome, Brave
// and Edge (each profile folder holding a Bookmarks file).

#include "catalog/bookmark_file.h"

#include <QList>
#include <QString>

namespace koral::bookmarks {

struct BrowserProfile
{
    enum class Kind
    {
        Places,   // Firefox's places.sqlite
        Chromium, // a Bookmarks file
    };
    Kind kind = Kind::Places;
    QString browser; // "Firefox", "Chromium", ...
    QString name;    // the profile's own name
    QString store;   // the file that is read
};

// Every profile with a bookmark store under the user's home folder, in a
// fixed order (browser, then as the browser lists them).
QList<BrowserProfile> findBrowserProfiles(const QString& home);

struct StoreRead
{
    enum class Status
    {
        Ok,
        Missing,
        Unreadable,
        Damaged,
        Busy,
        NotBookmarks,
        TooLarge,
        TooManyLinks,
    };
    Status status = Status::Ok;
    QString error; // the reason, where the store gave one
};

// The bookmarks of a profile as they are now.
StoreRead readProfile(const BrowserProfile& profile, BookmarkList& out);
StoreRead readPlaces(const QString& placesFile, BookmarkList& out);

// Makes folder a new Firefox profile that takes in the bookmark file html
// at its first start (`firefox --profile FOLDER`): the file as
// bookmarks.html and the preferences that import it. The folder must be new
// or empty; false with the reason otherwise.
bool seedFirefoxProfile(const QString& folder, const QByteArray& html, QString& error);

// What the user is told when a store cannot be read.
QString describeFailure(const BrowserProfile& profile, const StoreRead& read);

} // namespace koral::bookmarks
