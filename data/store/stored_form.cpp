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
    sealing.declare(decl);
}

bool StoredForm::hasKeyColumn(int field) const
{
    return std::find(keyTexts.begin(), keyTexts.end(), field) != keyTexts.end();
}

bool StoredForm::needsMissingKey(const RecordBuffer& b, const std::vector<int>* fields) const
{
    if (secrets.empty() || FieldCipher::hasKey())
        return false;
    for (int f : secrets) {
        if (fields && std::find(fields->begin(), fields->end(), f) == fields->end())
            continue;
        if (!b.isLocked(f) && !b.text(f).isEmpty() && sealing.toStore(b, f).isEmpty())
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
        return sealing.toStore(b, field);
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
