#pragma once
// The secret fields of one file: how their stored values are read into a
// record buffer and written from it, and how the file's earlier values are
// upgraded. Every value is sealed under its field and its record's identity,
// the values of the file's primary key (see field_cipher.h), so that a value
// moved to another field or record never opens there; a copy of a record
// is sealed anew for the copy.
//
// A file is at one of three levels. An earlier version's file holds its
// passwords as typed (Plain). One sealed by the earlier sealing holds values
// tied to their field only (FieldOnly). A file upgraded by this version holds
// values tied to their record (Record). Values of an earlier level than the
// file's never open: once a file holds sealed values, a value as typed is
// never taken in, whatever marks the file carries.

#include "data/dictionary.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

class RecordBuffer;

class SecretFields
{
public:
    enum class Level
    {
        Plain,
        FieldOnly,
        Record,
    };

    void declare(const FileDecl& decl);
    bool empty() const { return m_fields.empty(); }
    // The secret fields, and the fields of the records' identity.
    const std::vector<int>& fields() const { return m_fields; }
    const std::vector<int>& identityFields() const { return m_identity; }
    // A secret field's full name ("NET:PASSWORD").
    QByteArray name(int field) const;
    // The identity of the record in b.
    QStringList identity(const RecordBuffer& b) const;

    // What the file's values are taken as; set at the file's open.
    Level level = Level::Plain;

    // A secret field as the file is to hold it: a locked field's stored value
    // as it was read; the stored value again while the text is the one it
    // holds (a new sealing of the same text would be no change); else the
    // text sealed anew. Empty for a text that needs the key, without it.
    QString toStore(const RecordBuffer& b, int field) const;
    // A stored value as read: kept in b, locked until open() opens it.
    static void keep(RecordBuffer& b, int field, const QString& stored);
    // Opens the kept values of a record read whole.
    void open(RecordBuffer& b) const;
    // The text of a stored value in the record of that identity, at the
    // file's level; nothing where the field stays locked.
    std::optional<QString> text(const QString& stored, int field,
                                const QStringList& identity) const;
    // A stored value as the upgrade to the Record level leaves it: a value
    // of the file's level sealed for its record, anything else as it is.
    // Nothing when the key is needed and missing.
    std::optional<QString> upgraded(const QString& stored, int field,
                                    const QStringList& identity) const;

    // An SQL condition on a column: it holds a value that looks sealed by
    // the sealing of that prefix. A typed text never does (see
    // FieldCipher::ShortestSealed).
    static QString looksSealedSql(const QString& column, const char* prefix);

private:
    const FileDecl* m_decl = nullptr;
    std::vector<int> m_fields;
    std::vector<QByteArray> m_names;
    std::vector<int> m_identity;
};

} // namespace koral
