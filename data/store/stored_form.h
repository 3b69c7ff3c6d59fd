#pragma once
// The form in which every store holds a file's records, the same in the data
// folder and on the server: the program's own columns beside the fields, the
// key column with the folded text of each text field that a key holds, and
// secret fields sealed. Both stores build their statements from it.

#include "data/record_buffer.h"
#include "data/secret_fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

namespace koral {

// The program's own columns begin with "_", which no field name does.
namespace own_columns {
inline constexpr const char* IdColumn = "_id";         // the record's row, never reused
inline constexpr const char* ChangeColumn = "_change"; // raised on every write; watch compares it
// The folded text of a text field that a key holds: "_key_" and the field's name.
inline constexpr const char* KeyColumnPrefix = "_key_";
} // namespace own_columns

bool isTextField(const FieldDecl& field);
// The text fields that some key holds, in field order: each has a key column.
std::vector<int> keyTextFields(const FileDecl& decl);
// "_key_" and the field's name.
QString keyColumn(const char* field);
// The key columns of a file, in field order.
QStringList keyColumns(const FileDecl& decl);
// The columns of a key's index: for a text component the key column that
// holds the field's folded text, for a number the field itself.
QStringList keyIndexColumns(const FileDecl& decl, const KeyDecl& key);

// Raised by every write of the process, so that no read-ahead serves a row
// that this process has changed since.
void noteWrite();
quint64 writeGeneration();

class StoredForm
{
public:
    explicit StoredForm(const FileDecl& decl);
    StoredForm(const StoredForm&) = delete;
    StoredForm& operator=(const StoredForm&) = delete;

    const FileDecl& decl() const { return *m_decl; }
    std::vector<int> keyTexts; // the fields that have key columns
    SecretFields sealing;      // the secret fields, and how the file holds them
    const std::vector<int>& secrets = sealing.fields();

    bool hasKeyColumn(int field) const;
    // The fields of a key, by index.
    std::vector<int> keyFields(int key) const;
    // A field's value as its key column holds it: texts folded.
    QVariant keyValue(const RecordBuffer& record, int field) const;
    // A record's values of a key, as the key columns hold them.
    QVariantList keyValuesOf(const RecordBuffer& record, int key) const;
    // A field as the file holds it: texts as text, numbers (decimals in
    // units) as integers, secret fields sealed.
    QVariant storedValue(const RecordBuffer& record, int field) const;
    // Whether a write of the fields (all when null) would have to seal a
    // field without the key: such a write is refused, rather than store the
    // text as written or lose it.
    bool needsMissingKey(const RecordBuffer& record, const std::vector<int>* fields) const;
    // After a write: the record holds the stored values it wrote.
    void keepSealed(RecordBuffer& record,
                    const std::vector<std::pair<int, QString>>& written) const;

private:
    const FileDecl* m_decl;
};

} // namespace koral
