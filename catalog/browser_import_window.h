#pragma once
// IMPORTBROWSER: the bookmarks of the browsers' own profiles, without an
// export step. The window lists the profiles found with their counts; the
// chosen one is read where it lies (never written) and imported exactly as a
// bookmark file is, and a profile imported before brings in only what is new
// or changed there since.

#include "catalog/bookmark_sync.h"
#include "catalog/bookmark_windows.h"
#include "catalog/browser_profiles.h"

#include <optional>

class QTreeWidget;

namespace koral {

class BrowserImportWindow : public BookmarkImportWindow
{
    Q_OBJECT

public:
    BrowserImportWindow(const ProcedureStart& start, CountedOpen& opener);

    QTreeWidget* profileList() const { return m_profiles; }
    // The folder that keeps what each import brought in; the user's own.
    static QString syncFolder();

protected:
    void chooseSource() override;
    QString imported() override;

private:
    QTreeWidget* m_profiles;
    QList<bookmarks::BrowserProfile> m_found;
    // What each profile held when the window read it, in m_found's order.
    QList<bookmarks::StoreRead> m_reads;
    QList<bookmarks::BookmarkList> m_lists;
    bookmarks::BookmarkList m_current; // everything the chosen profile holds
    std::optional<bookmarks::BookmarkSync> m_sync;
    bookmarks::SyncCounts m_counts;

    void readChosen();
    QString catalogueName();
};

} // namespace koral
