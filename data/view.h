#pragma once
// A view reads one file in a key order, restricted by a filter. Where the
// filter equates the key's first components with fixed values, the view seeks
// through the index instead of reading past the records that fail it.

#include "data/expression.h"
#include "data/keyed_file.h"

#include <functional>

namespace koral {

class View
{
public:
    View(KeyedFile& file, const QString& key);

    KeyedFile& file() { return m_file; }
    QString key() const { return m_key; }

    // Accepts or rejects the record in the file's buffer; no filter accepts all.
    void setFilter(std::function<bool()> accepts) { m_accepts = std::move(accepts); }
    // The filter as written ("UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)"),
    // over the file's fields and memos and the bound names of bindings (which
    // must outlive the view). An empty text is no filter. A text that does not
    // parse leaves no filter and returns false with *error saying why, so that
    // the caller can tell the user. Where the filter equates the key's first
    // field with a bound name or a constant, each set() seeks to that value.
    bool setFilter(const QString& text, const ExpressionScope* bindings, QString* error = nullptr);
    QString filterText() const { return m_expression.text(); }
    // Whether the filter lets the view seek in its key.
    bool seeksByFilter() const { return m_seekTerm.has_value(); }

    // Only records whose first key components equal these values; empty for all.
    void setSeek(const QVariantList& prefix) { m_seek = prefix; }
    QVariantList seek() const { return m_seek; }

    int set();           // from the start (next) or the end (previous)
    int setFromBuffer(); // from the key value in the buffer
    int next();          // 33 at the end, the buffer unchanged
    int previous();      // 33 at the start, the buffer unchanged
    Position position() const { return m_file.position(); }
    int reset(const Position& position); // next reads that record, previous the one before
    // The next steps read about count records (a page): they may be read at once.
    void expectSteps(int count) { m_file.expectSteps(count); }
    // Whether the sequence stands at this record, the last one it read: next
    // reads the record after it, previous the one before, as after a reset
    // there and a first read.
    bool standsAt(const Position& position) const
    {
        return m_at.isValid() && m_at.row == position.row && m_at.key == position.key;
    }

private:
    int start(bool fromBuffer);
    int step(bool forward);
    KeyedFile& m_file;
    QString m_key;
    QVariantList m_seek;
    std::function<bool()> m_accepts;
    Expression m_expression;
    const ExpressionScope* m_bindings = nullptr;
    std::optional<EqualityTerm> m_seekTerm;
    Position m_at; // the last record accepted in this sequence
    bool m_fromBuffer = false;
    RecordBuffer m_startKey; // the buffer the sequence started from
};

} // namespace koral
