#include "data/store/stored_form.h"

#include "data/field_cipher.h"
#include "data/key_collation.h"

#include <algorithm>
#include <atomic>

namespace koral {

using namespace own_columns;

namespace {

std::atomic<quint64> g_writeGeneration{1};

} // namespace

bool isTextField(const FieldDecl& f)
{
    return f.type == FieldType::String || f.type == FieldType::CString;
}

QString keyColumn(const char* field)
{
    return QLatin1String(KeyColumnPrefix) + QLatin1String(field);
}

std::vector<int> keyTextFields(const FileDecl& decl)
{
    std::vector<int> out;
    for (size_t i = 0; i < decl.fields.size(); ++i) {
        if (!isTextField(decl.fields[i]))
            continue;
        const bool inKey = std::any_of(decl.keys.begin(), decl.keys.end(), [&](const KeyDecl& k) {
            return std::any_of(k.components.begin(), k.components.end(), [&](const char* c) {
                return QLatin1String(c).compare(QLatin1String(decl.fields[i].name),
                                                Qt::CaseInsensitive) == 0;
            });
        });
        if (inKey)
            out.push_back(int(i));
    }
    return out;
}

QStringList keyColumns(const FileDecl& decl)
{
    QStringList out;
    for (int f : keyTextFields(decl))
        out << keyColumn(decl.fields[size_t(f)].name);
    return out;
}

QStringList keyIndexColumns(const FileDecl& decl, const KeyDecl& key)
{
    QStringList out;
    for (const char* c : key.components) {
        const int f = decl.fieldIndex(QLatin1String(c));
        out << (f >= 0 && isTextField(decl.fields[size_t(f)])
                    ? keyColumn(decl.fields[size_t(f)].name)
                    : QString::fromLatin1(c));
    }
    return out;
}

void noteWrite()
{
    g_writeGeneration.fetch_add(1, std::memory_order_relaxed);
}

quint64 writeGeneration()
{
    return g_writeGeneration.load(std::memory_order_relaxed);
}

StoredForm::StoredForm(const FileDecl& decl) : keyTexts(keyTextFields(decl)), m_decl(&decl)
{
    for (size_t f = 0; f < decl.fields.size(); ++f)
        if (decl.fields[f].secret) {
            secrets.push_back(int(f));
            secretNames.push_back(decl.fullName(decl.fields[f].name).toLatin1());
        }
}

bool StoredForm::hasKeyColumn(int field) const
{
    return std::find(keyTexts.begin(), keyTexts.end(), field) != keyTexts.end();
}

QByteArray StoredForm::secretName(int field) const
{
    for (size_t i = 0; i < secrets.size(); ++i)
        if (secrets[i] == field)
            return secretNames[i];
    return {};
}

// A secret field as the file is to hold it: a locked field's stored value as
// it was read; the stored value again while the text is the one it holds (a
// new sealing of the same text would be no change); else the text sealed anew.
QString StoredForm::sealedValue(const RecordBuffer& b, int field) const
{
    if (b.isLocked(field))
        return b.storedSecret(field);
    const QString text = b.text(field);
    if (text.isEmpty())
        return QStringLiteral("");
    const QString stored = b.storedSecret(field);
    const QByteArray name = secretName(field);
    if (!stored.isEmpty() && ((!FieldCipher::isSealed(stored) && stored == text) ||
                              FieldCipher::open(stored, name) == text))
        return stored;
    return FieldCipher::seal(text, name).value_or(QString());
}

bool StoredForm::needsMissingKey(const RecordBuffer& b, const std::vector<int>* fields) const
{
    if (secrets.empty() || FieldCipher::hasKey())
        return false;
    for (int f : secrets) {
        if (fields && std::find(fields->begin(), fields->end(), f) == fields->end())
            continue;
        if (!b.isLocked(f) && !b.text(f).isEmpty() && sealedValue(b, f).isEmpty())
            return true;
    }
    return false;
}

void StoredForm::keepSealed(RecordBuffer& b,
                            const std::vector<std::pair<int, QString>>& written) const
{
    for (const auto& [f, stored] : written)
        if (!b.isLocked(f))
            b.setStoredSecret(f, stored, false);
}

void StoredForm::readSecret(RecordBuffer& b, int field, const QString& stored) const
{
    if (stored.isEmpty())
        return;
    if (auto text = FieldCipher::open(stored, secretName(field))) {
        b.setText(field, *text);
        b.setStoredSecret(field, stored, false);
    } else if (!secretsSealed && !FieldCipher::isSealed(stored)) {
        b.setText(field, stored);
        b.setStoredSecret(field, stored, false);
    } else {
        b.setStoredSecret(field, stored, true);
    }
}

std::vector<int> StoredForm::keyFields(int key) const
{
    std::vector<int> out;
    for (const char* c : m_decl->keys[size_t(key)].components)
        out.push_back(m_decl->fieldIndex(QLatin1String(c)));
    return out;
}

QVariant StoredForm::storedValue(const RecordBuffer& b, int field) const
{
    const FieldDecl& f = m_decl->fields[size_t(field)];
    if (f.secret)
        return sealedValue(b, field);
    if (isTextField(f))
        return b.text(field);
    if (f.type == FieldType::Decimal)
        return b.decimalUnits(field);
    return qint64(b.longValue(field));
}

QVariant StoredForm::keyValue(const RecordBuffer& b, int field) const
{
    return isTextField(m_decl->fields[size_t(field)]) ? QVariant(keyText(b.text(field)))
                                                      : storedValue(b, field);
}

QVariantList StoredForm::keyValuesOf(const RecordBuffer& b, int key) const
{
    QVariantList values;
    for (int f : keyFields(key))
        values.push_back(keyValue(b, f));
    return values;
}

} // namespace koral
