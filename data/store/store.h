#pragma once
// A keyed file's store: where its records live. KeyedFile is the front door
// that callers hold; it hands every service to the one store behind it, which
// is either a database file in the data folder (store/sqlite/) or a schema of
// the catalogue's database on the server (store/server/). The two share the
// form in which a file holds a record (stored_form.h); what a caller sees is
// the same whichever holds the file.

#include "data/error_codes.h"
#include "data/record_buffer.h"
#include "data/store/stored_form.h"

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace koral {

// How far the conversion of a file of the earlier key layout has come. It
// runs once, on the file's first read/write open, on the opening thread.
struct KeyConversionProgress
{
    enum Stage
    {
        Started,
        Copying,      // percent of the records copied
        BuildingKeys, // the keys are built
        Finished,     // done, or given up (the file is then as it was)
    };
    Stage stage = Started;
    QString name; // the file's name
    int percent = 0;
};

// A record's place: its row and, for a key sequence, its key values.
struct Position
{
    int key = -1;        // key index, -1 for physical order
    qint64 row = 0;      // 0: no record
    QVariantList values; // key component values of the record
    bool isValid() const { return row != 0; }
};

// What a keyed file and its store both see: the record buffer, the current
// record, the open mode and the last error.
struct FileState
{
    FileState(const FileDecl& d, const QString& n) : decl(&d), name(n), buffer(d) {}
    const FileDecl* decl;
    QString name;
    RecordBuffer buffer;
    int mode = 0;
    ErrorCode error = NoError;
    QString errorText;
    int driverCode = 0; // the store's own code behind the error, 0 when none
    Position current;
    // The record at asReadRow as it was read or last written; the store
    // keeps it, the front door compares a put's buffer with it.
    std::shared_ptr<const RecordBuffer> asRead;
    qint64 asReadRow = 0;
};

// A database file of the data folder by name (the driver's extension added
// when the name has none).
QString dataFolderPath(const QString& name);

class StoreTransaction;

class FileStore
{
public:
    explicit FileStore(FileState& file);
    virtual ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    const FileDecl& decl() const { return *m_file.decl; }
    QString name() const { return m_file.name; }
    const StoredForm& form() const { return m_form; }
    // Sets the error (NoError clears it); a file whose keys must be rebuilt
    // is noted as damaged.
    ErrorCode fail(ErrorCode code, const QString& text = {});

    // Where the file is: a path in the data folder, or its name among the
    // files on the server.
    virtual QString path() const = 0;
    virtual bool exists() const = 0;
    virtual bool isOpen() const = 0;
    virtual ErrorCode open(int mode) = 0;
    virtual ErrorCode close() = 0;
    virtual ErrorCode create() = 0;

    // Sequences: by key from the start or from the buffer's key value,
    // within a prefix of the key, in physical order; a step reads the next
    // (+1) or previous (-1) record.
    virtual ErrorCode set(int key, bool fromBuffer) = 0;
    virtual ErrorCode setPrefix(const QVariantList& prefix) = 0;
    virtual ErrorCode setPhysical() = 0;
    virtual ErrorCode step(int direction) = 0;
    virtual ErrorCode get(int key) = 0;
    virtual ErrorCode reset(const Position& position) = 0;
    virtual ErrorCode reget(const Position& position) = 0;
    // The next steps of the sequence read about count records: a store that
    // reads ahead may read them at once.
    virtual void expectSteps(int count) { (void)count; }

    virtual ErrorCode add(bool append) = 0;
    virtual ErrorCode put() = 0;
    virtual ErrorCode remove() = 0;
    virtual ErrorCode putWithin(int key, const QVariantList& prefix, int field,
                                const RecordBuffer& value, qint64* changed) = 0;
    virtual bool duplicate(int key) = 0;
    virtual qint64 records() = 0;
    virtual void watch() = 0;
    virtual qint64 currentChange() const = 0;
    // The current record as it was read or last written, which a put compares
    // the buffer with; null when not known (a put then writes every field).
    const RecordBuffer* recordAsRead() const
    {
        return m_file.asRead && m_file.asReadRow == m_file.current.row ? m_file.asRead.get()
                                                                       : nullptr;
    }
    // What was read may no longer be on file (a transaction rolled back).
    void forgetRecordAsRead() { m_file.asRead.reset(); }
    // A record of a whole-file copy: with its source's row and change counter.
    virtual ErrorCode addAsStored(qint64 row, qint64 change) = 0;

    virtual ErrorCode build() = 0;
    virtual ErrorCode refillKeyColumns() = 0;
    virtual ErrorCode send(int recoverSeconds) = 0;
    virtual ErrorCode stream() = 0;
    virtual ErrorCode flush() = 0;

    virtual ErrorCode copyTo(const QString& targetPath) = 0;
    virtual ErrorCode renameTo(const QString& newName) = 0;
    virtual ErrorCode removeFile() = 0;
    // Whole-file operations within one transaction over this file and
    // source, where the store has them (FileSystemError where not).
    virtual ErrorCode copyRowsFrom(FileStore& source, const QStringList& columns) = 0;
    virtual ErrorCode replace(FileStore& source) = 0;
    // Removes whatever is left under the file's name, whole or not (in the
    // data folder with its journal).
    virtual void discard() = 0;
    // Gives files of this store their new names (from, to), all at once where
    // the store can (FileSystemError where it cannot); why receives the reason of a failure.
    virtual ErrorCode renameAll(const std::vector<std::pair<QString, QString>>& names, QString* why)
    {
        *why = QStringLiteral("the files cannot be renamed at once");
        return FileSystemError;
    }

    // How a file of an earlier layout is converted. A store that replaces a
    // file within one transaction copies, builds and replaces in it
    // (copyRowsFrom, build, replace); another copies into a closed work file
    // (copyAllFrom) whose keys are then built and which then takes the old
    // file's place.
    virtual bool replacesInTransaction() const { return false; }
    // Copies the given columns of every record of the closed source into this
    // closed file, its keys dropped and left to build(), in chunks of the
    // physical order inside one transaction, reporting the percent copied.
    // The number of records copied, -1 on any error.
    virtual qint64 copyAllFrom(FileStore& source, const QStringList& columns, qint64 total,
                               const std::function<void(int)>& progress)
    {
        return -1;
    }

    // The counted open's probes and repair, for damage that the store's own
    // reads cannot see. A store that keeps its keys whole itself (the
    // server) has nothing to probe: its keys are found whole, its records
    // readable.
    virtual bool keepsKeysWhole() const { return true; }
    // What tells one state of the file from another, so that a state found
    // intact is not probed again; empty when not known.
    virtual QString stateMark() const { return {}; }
    // Whether the keys find what the records hold: on the open file's own
    // connection, or with fresh on one of its own (after a rebuild).
    // *locked tells a probe that another station's lock kept from reading.
    virtual bool keysIntact(bool fresh, QString* why = nullptr, bool* locked = nullptr)
    {
        return true;
    }
    // Whether every record reads by its row alone, without any key.
    virtual bool tableReadable(QString* why = nullptr) { return true; }
    // The whole file read and checked, every page of its records and keys
    // (where keysIntact only probes): true when it is sound, else why not.
    // Takes time in proportion to the file.
    virtual bool checkWhole(QString* why = nullptr) { return true; }
    // Makes the closed file anew from its records, where its keys cannot be
    // rebuilt in place.
    virtual ErrorState rebuildFromRecords() { return ErrorState(KeysMustBeRebuilt); }
    // A transaction of this store's kind, for files of this kind.
    virtual std::unique_ptr<StoreTransaction> transaction() = 0;

    // Whether a read or write of this process met damage in the file at path
    // since its last repair.
    static bool damageNoted(const QString& path);
    static void clearDamageNote(const QString& path);
    static void noteDamage(const QString& path);

    using ConversionProgress = std::function<void(const KeyConversionProgress&)>;
    static void setConversionProgress(ConversionProgress progress);
    static void reportConversion(const KeyConversionProgress& progress);

protected:
    FileState& m_file;
    StoredForm m_form;
    // FileSystemError when one of the fields (all when null) would have to be sealed
    // without the key: the write is refused.
    ErrorCode writable(const RecordBuffer& record, const std::vector<int>* fields = nullptr);
};

// One transaction over several open files of one store's kind: all commit
// together or not at all. files come in the one global lock order.
class StoreTransaction
{
public:
    virtual ~StoreTransaction();
    virtual ErrorCode begin(int timeoutSeconds, const std::vector<FileStore*>& files) = 0;
    virtual ErrorCode commit() = 0;
    virtual void rollback() = 0;

    ErrorCode error = NoError;
    QString errorText;
    int driverCode = 0;

protected:
    ErrorCode failed(ErrorCode code, const QString& text, int driver = 0)
    {
        error = code;
        errorText = text;
        driverCode = driver;
        return code;
    }
};

} // namespace koral
