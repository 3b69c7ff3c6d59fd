#pragma once
// Referential integrity: the integrity delete and the integrity update of
// every parent file, built from the relations declared in data/relations.h.
// Each operation is one transaction over the parent and all its child files
// (2-second time-out): either the whole change is stored or none of it.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/relations.h"

#include <functional>
#include <QString>

namespace koral {

// How far a long cascade has got: reported after every ProgressStep child
// records deleted or changed one by one, and once more when the operation
// ends (finished), so that a window can show it.
struct CascadeProgress
{
    QString file;    // the child file last worked on
    qint64 done = 0; // child records deleted or changed so far
    bool finished = false;
};

class Integrity
{
public:
    using Progress = std::function<void(const CascadeProgress&)>;
    static constexpr qint64 ProgressStep = 1000;

    enum Result
    {
        Done = 0,
        Failed = 1,
        ChangedElsewhere = 2,
        RemovedElsewhere = 3,
        ParentGone = 4
    };

    Integrity(DataContext& context, CountedOpen& opener);

    // Deletes the record in the parent's buffer (positioned by the caller)
    // after its children were checked, deleted or unlinked. Done, Failed, or
    // ChangedElsewhere when the record is no longer the one shown (deleted,
    // its row holding another record, or changed since it was read while
    // watched): nothing is deleted, message 38 is shown, and the buffer holds
    // the other station's version where there is one, watched again.
    int deleteRecord(const QString& parent);
    // Writes the changed record in the parent's buffer and, when its key
    // value differs from the key save buffer, carries the new value into
    // every child. Done, Failed, ChangedElsewhere (the buffer then holds
    // the other station's version, watched again), or RemovedElsewhere (the
    // record is gone; nothing was shown and the buffer keeps what was to be
    // written). A parent the save names anew (a category, a key term, the
    // item of a page) is read in the save's own transaction: ParentGone when
    // another station removed or renamed it meanwhile (a message names it;
    // nothing is written).
    int updateRecord(const QString& parent, bool fromForm = true);
    // Adds the record in the file's buffer, in one transaction with the
    // categories (of items, of e-mail addresses) its linking values name,
    // once each is found there:
    // a record another station removed or renamed meanwhile (a category
    // renamed while the add waited for its lock) is named in a message, and
    // nothing is written. Done, Failed (a message was shown), or the file's
    // error code when the add itself failed (nothing shown).
    int addRecord(const QString& label);

    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Copies the parent's key value into its key save buffer, as an update
    // form does when it opens a record for change.
    void saveKey(const QString& parent);

    // Every file an operation reaches, its own declared files and the deeper
    // levels (a page's files, an address's EXTERN01 records) included.
    static QStringList filesReached(const QString& parent, bool forDelete);

private:
    // A link of a record to a parent it names, with the value it holds.
    struct Link
    {
        const Relation* relation;
        QString value;
    };
    // The links of the record in the file's buffer that name a parent which
    // must be there: for an add the categories, for a save (changedOnly)
    // every one that a put would write.
    std::vector<Link> pickedLinks(const QString& label, bool changedOnly) const;
    static QStringList withParents(QStringList labels, const std::vector<Link>& links);
    // Reads each linked parent in the operation's transaction: Done when
    // every one is there; otherwise the transaction is rolled back, a message
    // (with caption, or readMessage when the parent cannot be read) is shown,
    // and the result is ParentGone or Failed.
    int findParents(const std::vector<Link>& links, Transaction& tx, const QString& caption,
                    int readMessage);
    bool deleteActions(const QString& parent, const QString& value);
    bool updateActions(const QString& parent, const QString& oldValue, const QString& newValue);
    bool restrictCheck(const Relation& r, const QString& value);
    bool cascadeDelete(const Relation& r, const QString& value);
    bool clearLinks(const Relation& r, const QString& value);
    bool cascadeChange(const Relation& r, const QString& oldValue, const QString& newValue);
    bool seekChildren(KeyedFile& child, const Relation& r, const QString& value);
    bool readFailed(KeyedFile& child, int rc);
    void fail(KeyedFile& file, int message);
    void refreshKeySave(KeyedFile& child);
    int keySaveSlot(const QString& parent) const;
    void progressed(const KeyedFile& child);
    // Ends the progress of an operation on every path out of it.
    struct ProgressEnd
    {
        Integrity& integrity;
        ~ProgressEnd();
    };

    DataContext& m_context;
    CountedOpen& m_opener;
    StandardMessages& m_messages;
    Transaction* m_transaction = nullptr;
    Progress m_progress;
    CascadeProgress m_progressState;
};

} // namespace koral
