#pragma once
// What the link checks found, kept with the catalogue: per URL its result,
// the first and the last HTTP status, where its redirects ended, why it is
// dead or was not checked, and the day it was checked. For files in the data
// folder the rows are a file of their own beside them ("LINKCHK.sqlite",
// table LINKCHK); for a catalogue on the database server they are a table of
// the catalogue's database, so that every station sharing it sees one set.

#include "data/error_codes.h"

#include <memory>
#include <QHash>
#include <QString>
#include <vector>

namespace koral {

struct LinkRecord
{
    QString url;
    int result = 0; // the checker's state, by its number
    int status = 0;
    int firstStatus = 0;
    QString finalUrl;
    QString reason;
    QString note;
    qint32 checked = 0; // day number
};

class LinkResultStore
{
public:
    virtual ~LinkResultStore() = default;
    // Replaces the rows of these URLs, all or none; 0 or an error code with
    // errorText().
    virtual ErrorCode save(const std::vector<LinkRecord>& rows) = 0;
    // Every stored row by URL; none when nothing was stored yet (or on an
    // error, which leaves errorText()).
    virtual QHash<QString, LinkRecord> read() = 0;
    // Where the rows are, for a message.
    virtual QString where() const = 0;
    QString errorText() const { return m_errorText; }

    // The store of the catalogue in use: on the server when its files are.
    static std::unique_ptr<LinkResultStore> forCatalogue();

protected:
    QString m_errorText;
};

// The rows in an SQLite file of their own.
std::unique_ptr<LinkResultStore> linkResultFile(const QString& path);
// The rows in a table of the catalogue's database on the server.
std::unique_ptr<LinkResultStore> linkResultTable();

} // namespace koral
