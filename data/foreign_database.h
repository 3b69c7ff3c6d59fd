#pragma once
// Read-only snapshots of SQLite files that other programs keep, such as a
// browser's bookmarks. The file and its journals are copied into a private
// folder and read there, so the owner's file is never locked, written or
// changed, whether its program runs or not. Qt Core only.

#include <memory>
#include <QList>
#include <QString>
#include <QVariant>

namespace koral {

class ForeignDatabase
{
public:
    enum class Status
    {
        Ok,
        Missing,    // no such file
        Unreadable, // the file or a journal cannot be read (permissions, I/O)
        Damaged,    // not a database, or SQLite finds it damaged
        Busy,       // the file kept changing while it was copied
    };

    virtual ~ForeignDatabase() = default;

    // Copies the file (with its -wal and -journal, when present) until a
    // copy is taken that did not change while it was read, and opens it.
    // nullptr with status and error text when no snapshot can be read.
    static std::unique_ptr<ForeignDatabase> snapshot(const QString& path, Status& status,
                                                     QString& error);

    // The rows of a query of the program's own (no text from the file is
    // ever part of the statement); false with error text when it fails.
    virtual bool rows(const QString& sql, QList<QVariantList>& out, QString& error) = 0;
    virtual bool hasTable(const QString& table) = 0;
    virtual bool hasColumn(const QString& table, const QString& column) = 0;
};

} // namespace koral
