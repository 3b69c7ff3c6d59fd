#include "data/secret_fields.h"

#include "data/field_cipher.h"
#include "data/record_buffer.h"

namespace koral {

namespace {

bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::CString;
}

} // namespace

void SecretFields::declare(const FileDecl& decl)
{
    m_decl = &decl;
    m_fields.clear();
    m_names.clear();
    m_identity.clear();
    for (size_t f = 0; f < decl.fields.size(); ++f)
        if (decl.fields[f].secret) {
            m_fields.push_back(int(f));
            m_names.push_back(decl.fullName(decl.fields[f].name).toLatin1());
        }
    if (!m_fields.empty() && !decl.keys.empty())
        for (const char* c : decl.keys.front().components)
            m_identity.push_back(decl.fieldIndex(QLatin1String(c)));
}

QByteArray SecretFields::name(int field) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == field)
            return m_names[i];
    return {};
}

QStringList SecretFields::identity(const RecordBuffer& b) const
{
    QStringList out;
    for (int f : m_identity) {
        const FieldType t = m_decl->fields[size_t(f)].type;
        if (isText(t))
            out << b.text(f);
        else if (t == FieldType::Decimal)
            out << QString::number(b.decimalUnits(f));
        else
            out << QString::number(b.longValue(f));
    }
    return out;
}

std::optional<QString> SecretFields::text(const QString& stored, int field,
                                          const QStringList& identity) const
{
    const QByteArray context = FieldCipher::context(name(field), identity);
    switch (FieldCipher::version(stored)) {
    case 2:
        return FieldCipher::open(stored, context);
    case 1: {
        if (level == Level::Record)
            return std::nullopt;
        auto text = FieldCipher::openFieldOnly(stored, name(field));
        // A station of the earlier version sealed a value of the current
        // sealing once more: the inner value is the one to open.
        if (text && FieldCipher::version(*text) == 2)
            return FieldCipher::open(*text, context);
        return text;
    }
    default:
        if (level == Level::Plain)
            return stored;
        return std::nullopt;
    }
}

QString SecretFields::toStore(const RecordBuffer& b, int field) const
{
    if (b.isLocked(field))
        return b.storedSecret(field);
    const QString text = b.text(field);
    if (text.isEmpty())
        return QStringLiteral("");
    const QString stored = b.storedSecret(field);
    const QStringList id = identity(b);
    // The stored value stays while it is of the current sealing (or, in a
    // file of typed values, is the text itself) and gives this text here.
    const int version = FieldCipher::version(stored);
    if (!stored.isEmpty() && (version == 2 || (version == 0 && level == Level::Plain)) &&
        this->text(stored, field, id) == text)
        return stored;
    return FieldCipher::seal(text, FieldCipher::context(name(field), id)).value_or(QString());
}

void SecretFields::keep(RecordBuffer& b, int field, const QString& stored)
{
    if (!stored.isEmpty())
        b.setStoredSecret(field, stored, true);
}

void SecretFields::open(RecordBuffer& b) const
{
    if (m_fields.empty())
        return;
    const QStringList id = identity(b);
    for (int f : m_fields) {
        const QString stored = b.storedSecret(f);
        if (stored.isEmpty())
            continue;
        if (const auto t = text(stored, f, id)) {
            b.setStoredSecret(f, stored, false);
            b.setText(f, *t);
        }
    }
}

std::optional<QString> SecretFields::upgraded(const QString& stored, int field,
                                              const QStringList& identity) const
{
    const int version = FieldCipher::version(stored);
    if (stored.isEmpty() || version == 2)
        return stored;
    if ((version == 1 && level != Level::FieldOnly) || (version == 0 && level != Level::Plain))
        return stored; // not taken in: stays as it is, locked
    const auto t = text(stored, field, identity);
    if (!t)
        return stored; // under another key: stays as it is
    if (t->isEmpty())
        return QString();
    return FieldCipher::seal(*t, FieldCipher::context(name(field), identity));
}

QString SecretFields::looksSealedSql(const QString& column, const char* prefix)
{
    return QStringLiteral("(substr(%1, 1, 3) = '%2' AND length(%1) >= %3)")
        .arg(column, QLatin1String(prefix))
        .arg(FieldCipher::ShortestSealed);
}

} // namespace koral
