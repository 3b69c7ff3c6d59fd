#pragma once
// The store of files on the server: the same services as a file in the data
// folder, over one schema of the catalogue's database named after the file.

#include "data/store/store.h"

#include <map>
#include <optional>
#include <QByteArray>
#include <vector>

struct pg_conn;
struct pg_result;

namespace koral {

// One connection and the statements prepared on it.
struct ServerLink
{
    pg_conn* conn = nullptr;
    std::map<QByteArray, QByteArray> prepared; // statement text: its name
    bool inTransaction = false;                // inside BEGIN of a transaction or batch
};

// The result of one statement; a failure carries its code and the server's text.
struct ServerResult
{
    pg_result* result = nullptr;
    ErrorCode error = NoError;
    QString text;
    int driverCode = 0;
    QByteArray state; // the server's SQLSTATE of a failure
    ServerResult() = default;
    ServerResult(ServerResult&& o) noexcept;
    ServerResult& operator=(ServerResult&& o) noexcept;
    ~ServerResult();
    int rows() const;
    qint64 affected() const;
    QByteArray value(int row, int column) const;
    qint64 number(int row, int column) const;
    QString text8(int row, int column) const;
};

// Runs a statement with its values bound as text (never written into it).
ServerResult runOn(ServerLink& link, const QByteArray& sql, const std::vector<QByteArray>& values,
                   bool prepare = true);

class ServerFile final : public FileStore
{
public:
    explicit ServerFile(FileState& file);
    ~ServerFile() override;

    QString path() const override;
    bool exists() const override;
    bool isOpen() const override { return m_link.conn != nullptr; }
    ErrorCode open(int mode) override;
    ErrorCode close() override;
    ErrorCode create() override;

    ErrorCode set(int key, bool fromBuffer) override;
    ErrorCode setPhysical() override;
    ErrorCode setPrefix(const QVariantList& prefix) override;
    ErrorCode step(int direction) override;
    ErrorCode get(int key) override;
    ErrorCode reset(const Position& position) override;
    ErrorCode reget(const Position& position) override;

    ErrorCode add(bool append) override;
    ErrorCode put() override;
    ErrorCode remove() override;
    ErrorCode putWithin(int key, const QVariantList& prefix, int field, const RecordBuffer& value,
                        qint64* changed) override;
    bool duplicate(int key) override;
    qint64 records() override;
    void watch() override;
    qint64 currentChange() const override { return m_currentChange; }
    ErrorCode addAsStored(qint64 row, qint64 change) override;

    ErrorCode build() override;
    ErrorCode refillKeyColumns() override;
    ErrorCode send(int recoverSeconds) override;
    ErrorCode stream() override;
    ErrorCode flush() override;

    ErrorCode copyTo(const QString& targetPath) override;
    ErrorCode renameTo(const QString& newName) override;
    ErrorCode removeFile() override;
    ErrorCode copyRowsFrom(FileStore& source, const QStringList& columns) override;
    ErrorCode replace(FileStore& source) override;
    void discard() override { removeFile(); }
    bool replacesInTransaction() const override { return true; }
    std::unique_ptr<StoreTransaction> transaction() override;

    // The transaction's connection takes the file's statements while it runs.
    void enterTransaction(ServerLink* link);
    void leaveTransaction(bool committed);
    // Gives files on the server their new names, all in one transaction.
    ErrorCode renameAll(const std::vector<std::pair<QString, QString>>& names,
                        QString* why) override;
    // The file's table, qualified by its schema.
    QByteArray table() const;

    struct Sequence;

private:
    ServerLink m_link;
    ServerLink* m_route = &m_link;
    int m_recoverSeconds = 0;
    bool m_timeoutRaised = false; // the connection waits longer for locks (send())
    bool m_streaming = false;
    // A whole-file copy within the batch: its rows go to the server as one
    // COPY, gathered in m_copyData; a refusal stays for the rest of the batch.
    struct Failure
    {
        ErrorCode error = NoError;
        QString text;
        int driverCode = 0;
        QByteArray state;
    };
    bool m_copyOpen = false;
    QByteArray m_copyData;
    Failure m_copyFailure;
    bool m_keysPending = false;
    bool m_searchMissing = false; // a file from before the search, opened for reading

    int m_seqKey = -2;
    QVariantList m_seqPrefix;
    int m_boundKind = 0;
    QVariantList m_boundValues;
    qint64 m_boundRow = 0;

    bool m_watchPending = false;
    qint64 m_watchedRow = 0;
    qint64 m_watchedChange = 0;
    qint64 m_currentChange = 0;
    bool m_inTransaction = false;
    bool m_txWatchUsed = false;
    qint64 m_txWatchedRow = 0;
    qint64 m_txWatchedChange = 0;

    struct Row
    {
        qint64 row;
        qint64 change;
        QVariantList keyValues;
        std::shared_ptr<const RecordBuffer> record;
    };
    std::vector<Row> m_ahead;
    size_t m_aheadNext = 0;
    int m_aheadDirection = 0;
    quint64 m_aheadGeneration = 0;
    qint64 m_aheadAt = 0;
    int m_aheadBatch = 24;

    QString schema() const;
    ServerResult run(const QByteArray& sql, const std::vector<QByteArray>& values = {},
                     bool prepare = true);
    ErrorCode failWith(const ServerResult& r);
    ErrorCode write(const QByteArray& sql, const std::vector<QByteArray>& values,
                    ServerResult* out);
    ErrorCode checkLayout();
    ErrorCode fetch(int direction, int limit, std::vector<Row>& out);
    Row readRow(const ServerResult& r, int row, int key) const;
    void loadRow(const Row& r);
    void dropAhead();
    void wrote();
    void useWatch(bool watched);
    void keepAsRead();
    QByteArray columnList(int key) const;
    QByteArray keyMatch(int key, int count, int firstParam) const;
    void bindKeyMatch(std::vector<QByteArray>& values, int key, const QVariantList& prefix,
                      int count) const;
    QByteArray valueText(const QVariant& v) const;
    ErrorCode rebuildIndexes(bool refill);
    ErrorCode addSearch();
    ErrorCode endBatch(ErrorCode err);
    QByteArray copyColumns() const;
    ErrorCode copyRow(qint64 row, qint64 change);
    ErrorCode sendCopy(bool end);
    ErrorCode endCopy();
    ErrorCode fillRows(bool keys, bool search, bool progress);
    ErrorCode readMark(int* folding, bool* sealed);
    QByteArray markSql(bool sealed) const;
};

std::unique_ptr<FileStore> makeServerStore(FileState& file);

} // namespace koral
