#pragma once
// The settings of the kept copies of pages (profile section "Kept Pages"):
// whether a copy is made when an item's or a web page's URL is new or
// changed (on unless set off), the archive folder that holds the copies
// (a folder of the data folder, "Kept Pages", unless set elsewhere; a
// relative setting is taken within the data folder, so that the copies go
// with the catalogue into backups and the viewer set), and the limits of a
// page's fetch.

#include <QString>

namespace koral {

class KeptPages
{
public:
    static constexpr const char* Section = "Kept Pages";
    static constexpr const char* DefaultFolder = "Kept Pages";

    static bool keepCopies();
    static bool setKeepCopies(bool on);
    // The archive folder as set (relative to the data folder, or absolute).
    static QString folderSetting();
    // The archive folder's absolute path.
    static QString folder();
    // The name a file of the folder is stored under in a record: relative to
    // the data folder where the folder lies within it, else absolute.
    static QString storedName(const QString& fileName);
    // A stored name (as storedName() gives it) as a path.
    static QString pathOf(const QString& storedName);

    // Limits, in bytes and milliseconds.
    static qint64 pageLimit();
    static qint64 resourceLimit();
    static int pageMs();
};

} // namespace koral
