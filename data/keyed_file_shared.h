#pragma once
// The pieces of the keyed file services that both stores share: which fields
// have key columns, the key values of a record, and the sealing of secret
// fields as a file holds them. For the stores' own code, never for callers.

#include "data/keyed_file.h"

#include <utility>
#include <vector>

namespace koral::keyed_shared {

bool isTextField(const FieldDecl& field);
// The text fields that some key holds, in field order: each has a key column.
std::vector<int> keyTextFields(const FileDecl& decl);
// "_key_" and the field's name.
QString keyColumn(const char* field);

// The fields of a key, by index.
std::vector<int> keyFields(KeyedFile& file, int key);
// A record's values of a key, as the key columns hold them (texts folded).
QVariantList keyValuesOf(KeyedFile& file, const RecordBuffer& record, int key);
// A field as the file holds it: texts as text, numbers in units, secret
// fields sealed.
QVariant storedValue(KeyedFile& file, const RecordBuffer& record, int field);
// Refuses (90) a write that would have to seal a field without the key.
int writable(KeyedFile& file, const RecordBuffer& record, const std::vector<int>* fields);
// After a write: the record holds the stored values it wrote.
void keepSealed(KeyedFile& file, RecordBuffer& record,
                const std::vector<std::pair<int, QString>>& written);
// A secret field as read from its stored value.
void readSecret(KeyedFile& file, RecordBuffer& record, int field, const QString& stored);
// Opens the secret fields of a record once all its fields are read.
void openSecrets(KeyedFile& file, RecordBuffer& record);
void setSecretsSealed(KeyedFile& file, bool sealed);

// Raised by every write of the process, so that no read-ahead serves a row
// that this process has changed since.
void noteWrite();
quint64 writeGeneration();

// Adds the buffer of a file in the data folder as stored, under its row and
// change counter (a copy of a whole file).
int addWithRow(KeyedFile& file, qint64 row, qint64 change);

} // namespace koral::keyed_shared
