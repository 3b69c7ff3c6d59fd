#pragma once
// Keyed file services, the front door of the stores (data/store/). A file in
// the data folder is one SQLite database named after its label
// ("NETADDR.sqlite"), holding one table with a column per field and memo and
// an index per key; a file on the server is a schema of the same layout. The program's own
// columns begin with "_", which no field does: the record's row "_id" (never
// given to another record), the change counter "_change", and for each text
// field that a key holds its folded text "_key_<field>", which the key's index
// orders in place of the field. So the file needs nothing of the program's to
// be read, sorted or checked; PRAGMA user_version records the case folding
// that filled the key columns. A KeyedFile is one handle on such a file with
// its own record buffer and sequence state; every window context has its own
// handles.

#include "data/error_codes.h"
#include "data/record_buffer.h"
#include "data/store/store.h"

#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace koral {

class KeyedFile
{
public:
    // Where a file lives: the store that start-up chose (see ServerStore),
    // or always the data folder (copies that stay serverless).
    enum class Store
    {
        Chosen,
        Files,
    };

    // name: the file's name on disk without the driver's extension; defaults to
    // the label. A name that carries an extension of its own ("FileUpg.$$$",
    // "File.upg") is used as it is. A name that is a path names a file of
    // the data folder's kind wherever the catalogue lives.
    explicit KeyedFile(const FileDecl& decl, const QString& name = {}, Store store = Store::Chosen);
    ~KeyedFile();
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;

    const FileDecl& decl() const { return *m_state.decl; }
    RecordBuffer& buffer() { return m_state.buffer; }
    const RecordBuffer& buffer() const { return m_state.buffer; }

    // The name (label or given name) and the path of the database file.
    QString name() const { return m_state.name; }
    void setName(const QString& name);
    QString path() const;
    static QString pathFor(const QString& name); // in the current folder

    // Whether the file is there (to be opened, or made by create()).
    bool exists() const;

    int open(int mode = SharedReadWrite);
    int close();
    bool isOpen() const;
    int openMode() const { return m_state.mode; }
    // Makes an empty file with all keys (replacing nothing: 0 if created,
    // 90 if a file of that name exists and cannot be replaced).
    int create();

    // Sequences. A key is named by its label, with or without the prefix.
    int set(const QString& key);           // from the start (next) or end (previous)
    int setFromBuffer(const QString& key); // next: first >= buffer's key; previous: last <= it
    int setPhysical();                     // physical (insertion) order
    int next();                            // 33 at the end, buffer unchanged
    int previous();                        // 33 at the start, buffer unchanged

    int get(const QString& key); // record whose key fields equal the buffer's; 33 if none

    // A sequence in a key order restricted to records whose first components
    // equal prefix (compared as keys compare: case-insensitive). With
    // fromBuffer the sequence starts at the buffer's key value, as
    // setFromBuffer does. Views use it to seek through the index.
    int setWithin(const QString& key, const QVariantList& prefix, bool fromBuffer = false);

    Position position() const; // of the current record, in the current sequence's order
    // The place of the buffer's key value in a key's order, with no record:
    // reset() there makes next() read the first record at or after that value.
    Position keyPosition(const QString& key) const;
    // Forgets the current record: a following put or remove has nothing to act on.
    void clearCurrent() { m_state.current = {}; }
    int reset(const Position& position); // next() reads that record, previous() the one before
    // The next steps read about count records (a page): they may be read at once.
    void expectSteps(int count);
    int reget(const Position& position); // rereads that record into the buffer

    int add();    // checks every key; 40 on a unique clash
    int append(); // as add, but key maintenance is left until build()
    // Writes the fields and memos of the current record that differ from the
    // record as read, and raises its change counter; 40 on a clash. A record
    // that is no longer there fails: 89 when watched, else 33. 89 also when
    // the watched record was changed since it was read.
    int put();
    int remove(); // deletes the current record; fails as put() does
    // Whether put() would write the field (by index): it differs from the
    // record as read, or that record is not known.
    bool changedSinceRead(int field) const;
    // One change of many records: sets field to value in every record whose
    // first components of key equal prefix (matched as setWithin() matches)
    // and raises the change counter of each, so that a watched put of any of
    // them fails with 89. changed receives the number of records changed.
    int putWithin(const QString& key, const QVariantList& prefix, const QString& field,
                  const QVariant& value, qint64* changed = nullptr);
    bool duplicate(const QString& key); // the buffer would clash on that key
    qint64 records();

    // The next read remembers the record's version for the following put or
    // remove. Inside a transaction the watch ends with the commit: after a
    // rollback it holds again for the retry.
    void watch();

    // Copies the buffer in as a record of a whole-file copy: with the row and
    // change counter of its source, and its secret fields as stored there.
    // Within a batch a store may send such records together (the server as
    // one bulk copy): a record it refuses then fails a later addCopy() or
    // the flush(), which takes the whole batch back.
    int addCopy(qint64 row, qint64 change);

    // Rebuilds every key, with the key columns refilled under the current case
    // folding.
    int build();
    // Fills every key column from its field, for records written without
    // them (a copy made with SQLite alone).
    int refillKeyColumns();
    int send(const QString& option); // "Recover=10"
    int stream();                    // begins a batch of writes
    int flush();                     // ends it

    // Whole-file operations inside one transaction over this file and
    // source, for files on the server: copies the given columns (quoted) of
    // every record of source, and replaces source by this file (this file
    // takes its name). 90 for files in the folder.
    int copyRecordsFrom(KeyedFile& source, const QStringList& columns);
    int replaceFile(KeyedFile& source);

    // Whole-file operations, on the closed file unless said otherwise.
    int copyTo(const QString& targetName); // consistent copy, also while others write
    int renameTo(const QString& newName);
    int removeFile();

    int errorCode() const { return m_state.error; }
    QString errorText() const { return m_state.errorText; }
    // SQLite's own (extended) result code behind the last error; 0 when the
    // error did not come from SQLite. errorText() is then SQLite's text.
    int driverCode() const { return m_state.driverCode; }

    // Whether a read or write of this process met damage in the file at path
    // (46) since its last repair; the counted open takes such a file to its
    // repair path on its next use.
    static bool damageNoted(const QString& path);
    static void clearDamageNote(const QString& path);
    // Damage met outside a handle (by the search's own connection).
    static void noteDamage(const QString& path);

    // The current record's row (0 when none has been read) and its change
    // counter as read.
    qint64 currentRow() const { return m_state.current.row; }
    qint64 currentChange() const;

    // Where every handle of the process reports the conversion of a file of
    // the earlier key layout (the upgrade's progress window shows it).
    using ConversionProgress = FileStore::ConversionProgress;
    static void setConversionProgress(ConversionProgress progress);
    // Tells the conversion's watcher, if any, how a conversion goes.
    static void reportConversion(const KeyConversionProgress& progress);

    // The store that holds the file, for the transaction service.
    FileStore& store() { return *m_store; }

private:
    FileState m_state;
    std::unique_ptr<FileStore> m_store;
    int fail(int code, const QString& text = {}) { return m_store->fail(code, text); }
};

// A transaction over a list of open files (logout, commit, rollback). All
// files commit together or not at all; the writes go through the files as
// usual while it runs.
class Transaction
{
public:
    Transaction();
    ~Transaction(); // rolls back what is not committed
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Waits at most timeoutSeconds for the files; 32 if they stay locked.
    int logout(int timeoutSeconds, const std::vector<KeyedFile*>& files);
    int commit();
    int rollback();
    bool isActive() const { return m_active; }
    int errorCode() const { return m_error; }
    QString errorText() const { return m_errorText; }
    int driverCode() const { return m_driverCode; } // the store's code behind the error

private:
    bool m_active = false;
    int m_error = 0;
    QString m_errorText;
    int m_driverCode = 0;
    std::unique_ptr<StoreTransaction> m_store;
    int failed(int code, const QString& text = {}, int driverCode = 0);
};

} // namespace koral
