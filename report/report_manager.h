#pragma once
// The report manager: the report files of the reports folder and its
// subfolders as the rows of a tree, in tree order: the root ("Reports"), then
// in each folder its subfolders (each followed by what it holds) and its
// reports. The queue holds every row, also those inside a contracted folder;
// a row shows while every folder above it is expanded.
//
// Levels: the root 0, a row directly in the reports folder 1, one in a folder
// of it 2, and so on; a folder's level is negative while it is contracted.

#include "data/error_codes.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

struct ReportRow
{
    enum Kind
    {
        Root = 1, // the icon numbers of the list: "~RMROOT.ICO"
        Folder,   // "~RMFOLDER.ICO"
        Report,   // "~RMREPORT.ICO"
    };
    Kind kind = Report;
    int level = 0;
    QString name;         // the report's name (64 characters); a folder's or the root's own
    QString type;         // the report's type; empty for folders
    QString fileName;     // the file's name (12 characters); empty for the root
    QString relativePath; // below the search path, "/" between folders ("OLD/SITES.KRP")
    qint32 date = 0;      // the file's date and time (day number, time of day)
    qint32 time = 0;
    qint64 size = 0;
    // Why a report file cannot be read (damaged, newer, too large), naming
    // the file; empty for a file that reads.
    QString fault;

    int depth() const { return level < 0 ? -level : level; }
    bool isExpanded() const { return level >= 0; }
};

// A report type the manager knows, and how a user knows it.
struct ReportTypeEntry
{
    QString type;        // 32 characters
    QString description; // 64 characters
    int flags = 1;
};

// The search path and the file name as one path: the clipped search path, a
// separator unless it already ends in one ("\" or "/"), and the file name;
// the file name alone when either is blank.
QString joinReportPath(const QString& searchPath, const QString& fileName);
// The path as the file services open it ("\" read as a folder separator).
QString localReportPath(const QString& path);

class ReportManager
{
public:
    // Sort orders, by the column clicked: name, file, date (then time), time, size.
    enum SortOrder
    {
        ByName = 0,
        ByFile,
        ByDate,
        ByTime,
        BySize,
    };
    static constexpr int SortOrders = 5;

    void setSearchPath(const QString& path) { m_searchPath = path; }
    QString searchPath() const { return m_searchPath; }
    void setRootName(const QString& name) { m_rootName = name; }
    void addReportType(const ReportTypeEntry& entry) { m_types.push_back(entry); }
    const std::vector<ReportTypeEntry>& reportTypes() const { return m_types; }
    // The description of a type, empty when the manager does not know it.
    QString describe(const QString& type) const;

    int sortOrder() const { return m_sortOrder; }
    int sortDirection() const { return m_sortDirection; } // 0 ascending, 1 descending
    void setSort(int order, int direction);
    // A click on the heading of column (0 to 4): sorts by that column, the
    // other way round when it sorted by it already. False for a column that
    // sorts nothing.
    bool setSortOrder(int column);

    // Reads the folder again: every row anew, folders expanded as they were
    // (a new folder contracted), the same report selected when it is still
    // there. A missing or empty folder first gets the starting report. 0, or
    // the code of an error in making the folder or the starting report.
    ErrorCode refreshTree(QString* error = nullptr);

    const std::vector<ReportRow>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    const ReportRow& row(int number) const { return m_rows[size_t(number - 1)]; } // from 1
    // Whether row number shows (every folder above it is expanded).
    bool isShown(int number) const;
    // The rows that show, in order.
    std::vector<int> shownRows() const;

    // The selected row, from 1; 0 when the tree is empty.
    int selected() const { return m_selected; }
    void select(int number);

    void expandAll();
    void contractAll();
    // Toggles a folder's expanded state; false for a row that is no folder.
    bool toggle(int number);
    void setExpanded(int number, bool expanded);
    // Expands every folder above row number, so that it shows.
    void reveal(int number);

    // The moves of the selection among the rows that show. Each returns
    // whether the selection moved.
    bool nextParent();     // the next folder
    bool previousParent(); // the folder that holds the selected row
    bool nextLevel();      // the next row of the same folder at this level
    bool previousLevel();  // the previous one
    bool nextRecord();     // the next row
    bool previousRecord(); // the previous row

    // Removes the selected report's file and its row: into the desktop's
    // trash (from where the user can bring it back), or for good when
    // toTrash is false. The row after it (or the one before, at the end)
    // becomes the selected one. NoError; RecordNotAvailable when the selected row is no report;
    // FileSystemError when the file could not be moved or deleted (*error saying why).
    ErrorCode removeEntry(QString* error = nullptr, bool toTrash = true);

    // The row with the latest file date and, among equal dates, the latest
    // time: the first such row; 0 when there is no report.
    int newestReport() const;

    // The path of a report row's file (its folder and name below the search path).
    QString reportPath(int number) const;

private:
    // The reports folder's files are read and removed here only.
    void scanFolder(const QString& folder, const QString& relative, int depth);
    static void readEntry(const QString& path, ReportRow* row);
    static bool removeFile(const QString& path, bool toTrash, QString* error);
    void sortRows();
    bool moveTo(int number);
    QString absoluteSearchPath() const;

    QString m_searchPath = QStringLiteral("./REPORTS");
    QString m_rootName = QStringLiteral("Reports");
    std::vector<ReportTypeEntry> m_types;
    std::vector<ReportRow> m_rows;
    int m_selected = 0;
    int m_sortOrder = ByName;
    int m_sortDirection = 0;
};

} // namespace koral
