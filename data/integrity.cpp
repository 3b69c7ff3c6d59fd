#include "data/integrity.h"

#include "data/key_collation.h"
#include "data/search_index.h"

#include <QStringList>

namespace koral {

namespace {

// A parent value the children hold: blanks refer to nothing, and a value
// wider than the child's linking field can never equal it.
bool canMatch(const KeyedFile& child, const Relation& r, const QString& value)
{
    if (value.trimmed().isEmpty())
        return false;
    const int f = child.decl().fieldIndex(fieldPart(r.childField));
    return f >= 0 && fitText(value, 100000).size() <= child.decl().fields[size_t(f)].size;
}

QString textOf(const RecordBuffer& b, const char* fullName)
{
    return b.value(QString::fromLatin1(fullName)).toString();
}

// The values of the primary key (or of every key) as they were shown.
bool sameKeys(const RecordBuffer& shown, const RecordBuffer& now, bool primaryOnly)
{
    const auto& keys = shown.decl().keys;
    for (size_t k = 0; k < (primaryOnly ? std::min<size_t>(1, keys.size()) : keys.size()); ++k)
        for (const char* component : keys[k].components) {
            const int f = shown.decl().fieldIndex(QLatin1String(component));
            if (f >= 0 && shown.fieldValue(f) != now.fieldValue(f))
                return false;
        }
    return true;
}

} // namespace

Integrity::Integrity(DataContext& context, CountedOpen& opener)
    : m_context(context), m_opener(opener), m_messages(opener.messages())
{}

void Integrity::progressed(const KeyedFile& child)
{
    m_progressState.file = child.name();
    if (++m_progressState.done % ProgressStep == 0 && m_progress)
        m_progress(m_progressState);
}

Integrity::ProgressEnd::~ProgressEnd()
{
    CascadeProgress& state = integrity.m_progressState;
    if (state.done >= ProgressStep && integrity.m_progress) {
        state.finished = true;
        integrity.m_progress(state);
    }
    state = {};
}

int Integrity::keySaveSlot(const QString& parent) const
{
    const ParentRule* rule = Relations::parentRule(parent, m_context.edition());
    return rule ? m_context.keySave().slotFor(QString::fromLatin1(rule->keyField)) : -1;
}

void Integrity::saveKey(const QString& parent)
{
    const ParentRule* rule = Relations::parentRule(parent, m_context.edition());
    KeyedFile* file = m_context.file(parent);
    const int slot = keySaveSlot(parent);
    if (rule && file && slot >= 0)
        m_context.keySave().setValue(slot, textOf(file->buffer(), rule->keyField));
}

QStringList Integrity::filesReached(const QString& parent, bool forDelete)
{
    QStringList out;
    for (const Relation* r : Relations::childrenOf(parent)) {
        const QString child = QString::fromLatin1(r->child);
        if (!out.contains(child))
            out << child;
        // Deeper levels: a deleted child runs its own delete actions; a child
        // whose own key field changes carries the change on.
        const ParentRule* sub = Relations::parentRule(child);
        const bool deeper =
            forDelete ? r->onDelete == DeleteRule::Cascade
                      : sub && QLatin1String(sub->keyField) == QLatin1String(r->childField);
        if (deeper)
            for (const QString& f : filesReached(child, forDelete))
                if (!out.contains(f))
                    out << f;
    }
    return out;
}

void Integrity::fail(KeyedFile& file, int message)
{
    // The snapshot is taken before the rollback, so that the message names
    // the first error and not the rollback's result.
    m_messages.takeSnapshot(
        ErrorState(file.errorCode(), file.errorText(), file.errorCode(), file.errorText()));
    if (m_transaction)
        m_transaction->rollback();
    m_messages.show(message, file.name());
}

bool Integrity::readFailed(KeyedFile& child, int rc)
{
    if (rc == NoError || rc == RecordNotAvailable)
        return false;
    fail(child, 35);
    return true;
}

void Integrity::refreshKeySave(KeyedFile& child)
{
    // The child's own key save buffer, where it has one, takes the value the
    // child had, so that a deeper level sees it.
    const QString prefix = QString::fromLatin1(child.decl().prefix) + u':';
    KeySaveBuffers& saves = m_context.keySave();
    for (int slot = 0; slot < saves.count(); ++slot) {
        const QString mirrors = QString::fromLatin1(
            KeySaveBuffers::slotTable(m_context.edition())[size_t(slot)].mirrors);
        if (mirrors.startsWith(prefix))
            saves.setValue(slot, child.buffer().value(mirrors).toString());
    }
}

bool Integrity::seekChildren(KeyedFile& child, const Relation& r, const QString& value)
{
    child.buffer().clear();
    child.buffer().setValue(QString::fromLatin1(r.childField), value);
    // A plain seek from the value: the loops stop at the first child that
    // holds another value, so the sequence needs no restriction of its own
    // (and a range seek stays fast however many children share the value).
    const int rc = child.setFromBuffer(QString::fromLatin1(r.childKey));
    return !readFailed(child, rc);
}

bool Integrity::restrictCheck(const Relation& r, const QString& value)
{
    KeyedFile& child = *m_context.file(QString::fromLatin1(r.child));
    if (!canMatch(child, r, value))
        return true;
    if (!seekChildren(child, r, value))
        return false;
    const int rc = child.next();
    if (readFailed(child, rc))
        return false;
    if (rc == NoError && compareKeyText(textOf(child.buffer(), r.childField), value) == 0) {
        m_messages.takeSnapshot(ErrorState(child.errorCode(), child.errorText()));
        if (m_transaction)
            m_transaction->rollback();
        m_messages.show(13, child.name());
        return false;
    }
    return true;
}

bool Integrity::cascadeDelete(const Relation& r, const QString& value)
{
    const QString childLabel = QString::fromLatin1(r.child);
    KeyedFile& child = *m_context.file(childLabel);
    if (!canMatch(child, r, value))
        return true;
    const ParentRule* sub = Relations::parentRule(childLabel, m_context.edition());
    // Each pass starts from the value again: the child deleted in the
    // previous pass is gone, so the next one holding the value comes first.
    for (;;) {
        if (!seekChildren(child, r, value))
            return false;
        const int rc = child.next();
        if (readFailed(child, rc))
            return false;
        if (rc != NoError || compareKeyText(textOf(child.buffer(), r.childField), value) != 0)
            return true;
        if (sub) {
            const Position at = child.position();
            if (!deleteActions(childLabel, textOf(child.buffer(), sub->keyField)))
                return false;
            if (readFailed(child, child.reget(at)))
                return false;
        }
        if (child.remove() != NoError) {
            fail(child, 17);
            return false;
        }
        progressed(child);
    }
}

bool Integrity::clearLinks(const Relation& r, const QString& value)
{
    return cascadeChange(r, value, QString());
}

bool Integrity::cascadeChange(const Relation& r, const QString& oldValue, const QString& newValue)
{
    const QString childLabel = QString::fromLatin1(r.child);
    KeyedFile& child = *m_context.file(childLabel);
    if (!canMatch(child, r, oldValue))
        return true;
    const ParentRule* sub = Relations::parentRule(childLabel, m_context.edition());
    const bool carriesOn = sub && QLatin1String(sub->keyField) == QLatin1String(r.childField);
    const bool isClear = newValue.isEmpty();
    const QString field = QString::fromLatin1(r.childField);

    auto change = [&](const Position& at) {
        if (!isClear)
            refreshKeySave(child);
        if (carriesOn && !isClear) {
            // The child's own children follow it before it is written, found
            // by the value the child had.
            if (!updateActions(childLabel, textOf(child.buffer(), r.childField), newValue))
                return false;
            if (readFailed(child, child.reget(at)))
                return false;
        }
        child.buffer().setValue(field, newValue);
        if (child.put() != NoError) {
            fail(child, 15);
            return false;
        }
        progressed(child);
        return true;
    };
    auto holdsOld = [&] {
        return compareKeyText(textOf(child.buffer(), r.childField), oldValue) == 0;
    };

    if (!carriesOn || isClear) {
        // Nothing below the child follows its linking field: every child that
        // holds the old value changes in one statement over the child key.
        if (child.putWithin(QString::fromLatin1(r.childKey), {oldValue}, field, newValue) !=
            NoError) {
            fail(child, 15);
            return false;
        }
        return true;
    }

    if (compareKeyText(
            fitText(
                newValue,
                child.decl().fields[size_t(child.decl().fieldIndex(fieldPart(r.childField)))].size),
            oldValue) != 0) {
        // A changed child leaves the old value's place in the key order, so
        // each pass starts from the old value again and finds the next child
        // that still holds it: none is missed, none is seen twice.
        for (;;) {
            if (!seekChildren(child, r, oldValue))
                return false;
            const int rc = child.next();
            if (readFailed(child, rc))
                return false;
            if (rc != NoError || !holdsOld())
                return true;
            if (!change(child.position()))
                return false;
        }
    }
    // The new value equals the old one as a key (a change of letter case):
    // a changed child stays where it was, so the children are collected first
    // and changed afterwards.
    std::vector<Position> children;
    if (!seekChildren(child, r, oldValue))
        return false;
    for (;;) {
        const int rc = child.next();
        if (readFailed(child, rc))
            return false;
        if (rc != NoError || !holdsOld())
            break;
        children.push_back(child.position());
    }
    for (const Position& at : children) {
        if (readFailed(child, child.reget(at)))
            return false;
        if (!change(at))
            return false;
    }
    return true;
}

bool Integrity::deleteActions(const QString& parent, const QString& value)
{
    for (const Relation* r : Relations::childrenOf(parent)) {
        bool ok = true;
        switch (r->onDelete) {
        case DeleteRule::Restrict:
            ok = restrictCheck(*r, value);
            break;
        case DeleteRule::Cascade:
            ok = cascadeDelete(*r, value);
            break;
        case DeleteRule::ClearLinks:
            ok = clearLinks(*r, value);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool Integrity::updateActions(const QString& parent, const QString& oldValue,
                              const QString& newValue)
{
    for (const Relation* r : Relations::childrenOf(parent))
        if (!cascadeChange(*r, oldValue, newValue))
            return false;
    return true;
}

namespace {

// One operation: the files it reaches, opened through the counted open for as
// long as it runs, and the one transaction over them. Leaving it rolls back
// what is not committed, then closes the files.
struct Operation
{
    std::vector<CountedUse> uses;
    std::vector<KeyedFile*> files; // parent first
    Transaction tx;
    Transaction** current = nullptr;

    ~Operation()
    {
        if (current)
            *current = nullptr;
    }

    // Message 34 names the operation when the files stay locked past the
    // 2-second time-out.
    bool start(DataContext& context, CountedOpen& opener, KeyedFile& parent,
               const QStringList& labels, const QString& operation, Transaction*& inProgress)
    {
        auto framingFailed = [&](const ErrorState& e) {
            opener.messages().takeSnapshot(e);
            opener.messages().show(34, parent.name(), operation);
            return false;
        };
        uses.emplace_back(opener, parent);
        files.push_back(&parent);
        for (const QString& label : labels) {
            KeyedFile* f = context.file(label);
            if (!f)
                return false;
            // A file another station keeps locked (in the middle of its own
            // commit) cancels the operation as the transaction's time-out does.
            ErrorState locked;
            if (!opener.openUnlessLocked(*f, &locked))
                return framingFailed(locked);
            uses.emplace_back(opener, *f, CountedUse::Opened{});
            files.push_back(f);
        }
        if (tx.logout(2, files) != NoError)
            return framingFailed(ErrorState(tx.errorCode(), tx.errorText()));
        inProgress = &tx;
        current = &inProgress;
        return true;
    }
};

QStringList labelsOf(const std::vector<const char*>& declared)
{
    QStringList out;
    for (const char* l : declared)
        out << QString::fromLatin1(l);
    return out;
}

} // namespace

int Integrity::deleteRecord(const QString& parentLabel)
{
    const ParentRule* rule = Relations::parentRule(parentLabel, m_context.edition());
    KeyedFile* parent = m_context.file(parentLabel);
    if (!rule || !parent)
        return Failed;
    const ProgressEnd progressEnd{*this};
    const Position saved = parent->position();
    // The record as the user was shown it.
    const RecordBuffer shown = parent->buffer();
    Operation op;
    if (!op.start(m_context, m_opener, *parent, labelsOf(rule->deleteFiles),
                  QStringLiteral("Delete"), m_transaction))
        return Failed;
    Transaction& tx = op.tx;

    // Message 38: the record is no longer the one the user chose to delete.
    // A record changed since it was read is shown as it now is, watched
    // again; one that is gone or replaced stays as it was shown.
    auto notShown = [&](bool changed) {
        tx.rollback();
        m_messages.show(38);
        if (changed) {
            parent->watch();
            if (parent->reget(saved) == NoError)
                return ChangedElsewhere;
        }
        parent->buffer() = shown;
        return ChangedElsewhere;
    };
    // The change check of a save: a record watched when it was read and
    // changed by another station since fails this write with 89. It stores the
    // record as it stands; the record is then deleted or the write rolled back.
    auto changeCheck = [&] {
        const int rc = parent->put();
        if (rc != NoError && rc != ChangedByOther && rc != RecordNotAvailable)
            fail(*parent, 17);
        return rc;
    };

    const int read = parent->reget(saved);
    if (read != NoError && read != RecordNotAvailable) {
        fail(*parent, 35);
        return Failed;
    }
    // Deleted, or its row holding a record of another ID.
    if (read == RecordNotAvailable || !sameKeys(shown, parent->buffer(), true))
        return notShown(false);
    // The same ID with other key values: changed since (the watch tells), or
    // deleted and added again.
    if (!sameKeys(shown, parent->buffer(), false)) {
        const int rc = changeCheck();
        return rc == NoError || rc == ChangedByOther || rc == RecordNotAvailable
                   ? notShown(rc == ChangedByOther)
                   : Failed;
    }
    if (!deleteActions(parentLabel, textOf(parent->buffer(), rule->keyField))) {
        tx.rollback();
        return Failed;
    }
    if (const int rc = changeCheck(); rc != NoError)
        return rc == ChangedByOther || rc == RecordNotAvailable ? notShown(true) : Failed;
    if (parent->remove() != NoError) {
        fail(*parent, 17);
        return Failed;
    }
    if (tx.commit() != NoError) {
        m_messages.takeSnapshot(ErrorState(tx.errorCode(), tx.errorText()));
        m_messages.show(17, parent->name());
        return Failed;
    }
    return Done;
}

int Integrity::updateRecord(const QString& parentLabel, bool fromForm)
{
    Q_UNUSED(fromForm);
    const ParentRule* rule = Relations::parentRule(parentLabel, m_context.edition());
    KeyedFile* parent = m_context.file(parentLabel);
    if (!rule || !parent)
        return Failed;
    const ProgressEnd progressEnd{*this};
    // A parent the save names anew is locked and read again in the save's
    // transaction, as an add's is; a link the save leaves as it was costs
    // nothing.
    const std::vector<Link> links = pickedLinks(parentLabel, true);
    Operation op;
    if (!op.start(m_context, m_opener, *parent, withParents(labelsOf(rule->updateFiles), links),
                  QStringLiteral("Update"), m_transaction))
        return Failed;
    Transaction& tx = op.tx;
    if (const int found = findParents(links, tx, QStringLiteral("Record Update Error"), 35);
        found != Done)
        return found;

    const Position saved = parent->position();
    if (parent->put() != NoError) {
        const int code = parent->errorCode();
        m_messages.takeSnapshot(ErrorState(code, parent->errorText()));
        tx.rollback();
        if (code == RecordNotAvailable)
            return RemovedElsewhere;
        if (code == ChangedByOther) {
            // Shows the other station's version, watched again so that a
            // second conflict is caught as well. A record that is gone has
            // no version to show: the buffer keeps what was to be written.
            parent->watch();
            if (parent->reget(saved) == RecordNotAvailable)
                return RemovedElsewhere;
            m_messages.show(38);
            return ChangedElsewhere;
        }
        m_messages.show(15, parent->name());
        return Failed;
    }
    const int slot = keySaveSlot(parentLabel);
    const QString newValue = textOf(parent->buffer(), rule->keyField);
    if (slot >= 0) {
        const QString oldValue = fitText(m_context.keySave().value(slot), 100000);
        if (oldValue != newValue) {
            // The parent's record buffer is kept across the children's work.
            if (!updateActions(parentLabel, oldValue, newValue)) {
                tx.rollback();
                return Failed;
            }
        }
    }
    if (tx.commit() != NoError) {
        m_messages.takeSnapshot(ErrorState(tx.errorCode(), tx.errorText()));
        m_messages.show(15, parent->name());
        return Failed;
    }
    if (slot >= 0)
        m_context.keySave().setValue(slot, newValue);
    return Done;
}

namespace {

// What a user calls the records of a parent file: its kind in the search's
// results ("Category"), else its label.
QString kindOf(const char* parent)
{
    for (const SearchSource& s : searchSources())
        if (qstrcmp(s.label, parent) == 0)
            return QString::fromLatin1(s.kind).toLower();
    if (qstrcmp(parent, "EMCATEG") == 0)
        return QStringLiteral("e-mail category");
    return QString::fromLatin1(parent);
}

// The parent's key whose first component is its linking field.
const KeyDecl* linkingKey(const FileDecl& parent, const char* parentField)
{
    for (const KeyDecl& k : parent.keys)
        if (!k.components.empty() && fieldPart(parentField) == QLatin1String(k.components[0]))
            return &k;
    return nullptr;
}

} // namespace

std::vector<Integrity::Link> Integrity::pickedLinks(const QString& label, bool changedOnly) const
{
    std::vector<Link> links;
    const KeyedFile* file = m_context.file(label);
    if (!file)
        return links;
    // A link that a delete blanks may name what it likes. An add reads only
    // the categories again: a category is never made from the record that
    // names it, where a key term, an item or a page is, by an add from its
    // own form before that is saved. A save changes a link only by a pick
    // from what is there, so every parent it names anew is read again.
    static const QStringList onAdd{QStringLiteral("WEBTYPES"), QStringLiteral("EMCATEG")};
    for (const Relation& r : Relations::all()) {
        if (label.compare(QLatin1String(r.child), Qt::CaseInsensitive) != 0 ||
            r.onDelete == DeleteRule::ClearLinks ||
            (!changedOnly && !onAdd.contains(QLatin1String(r.parent))) ||
            !m_context.file(QLatin1String(r.parent)))
            continue;
        const QString value = textOf(file->buffer(), r.childField);
        if (value.trimmed().isEmpty())
            continue;
        if (changedOnly &&
            !file->changedSinceRead(file->decl().fieldIndex(fieldPart(r.childField))))
            continue;
        links.push_back({&r, value});
    }
    return links;
}

int Integrity::findParents(const std::vector<Link>& links, Transaction& tx, const QString& caption,
                           int readMessage)
{
    for (const Link& link : links) {
        const Relation& r = *link.relation;
        KeyedFile& shared = *m_context.file(QLatin1String(r.parent));
        const KeyDecl* key = linkingKey(shared.decl(), r.parentField);
        if (!key)
            continue;
        // Read on a handle of its own, so that no window's record changes;
        // the transaction's lock keeps the parent as it is read until the
        // operation commits.
        KeyedFile parent(shared.decl(), shared.name());
        int found = parent.open(ReadOnly | DenyNone);
        if (found == NoError) {
            parent.buffer().setValue(QString::fromLatin1(r.parentField), link.value);
            found = parent.get(QLatin1String(key->label));
        }
        if (found == NoError)
            continue;
        tx.rollback();
        if (found != RecordNotAvailable) {
            m_messages.takeSnapshot(ErrorState(found, parent.errorText()));
            m_messages.show(readMessage, shared.name());
            return Failed;
        }
        m_messages.presenter().present(
            {caption,
             QStringLiteral("The %1 \"%2\" no longer exists: pick another.")
                 .arg(kindOf(r.parent), link.value.trimmed()),
             MessageIcon::Information, ButtonOk, ButtonOk});
        return ParentGone;
    }
    return Done;
}

QStringList Integrity::withParents(QStringList labels, const std::vector<Link>& links)
{
    for (const Link& link : links)
        if (!labels.contains(QLatin1String(link.relation->parent)))
            labels << QLatin1String(link.relation->parent);
    return labels;
}

int Integrity::addRecord(const QString& label)
{
    KeyedFile* file = m_context.file(label);
    if (!file)
        return Failed;
    const std::vector<Link> links = pickedLinks(label, false);
    if (links.empty())
        return file->add();
    // The parents are locked with the file, so that a rename or delete of
    // one either commits before the check below or waits for the add.
    const RecordBuffer record = file->buffer();
    Operation op;
    if (!op.start(m_context, m_opener, *file, withParents({}, links), QStringLiteral("Add"),
                  m_transaction))
        return Failed;
    if (findParents(links, op.tx, QStringLiteral("Record Insert Error"), 14) != Done)
        return Failed;
    file->buffer() = record;
    if (const int rc = file->add(); rc != NoError) {
        op.tx.rollback();
        return rc;
    }
    if (op.tx.commit() != NoError) {
        m_messages.takeSnapshot(ErrorState(op.tx.errorCode(), op.tx.errorText()));
        m_messages.show(14);
        return Failed;
    }
    return Done;
}

} // namespace koral
