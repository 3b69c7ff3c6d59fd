#include "data/record_buffer.h"

#include <algorithm>
#include <limits>

namespace koral {

QString fitText(const QString& value, int width)
{
    int end = std::min<int>(value.size(), width);
    // Never cut a surrogate pair in half.
    if (end > 0 && end < value.size() && value[end - 1].isHighSurrogate())
        --end;
    while (end > 0 && value[end - 1] == u' ')
        --end;
    return end == value.size() ? value : value.left(end);
}

static bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::CString;
}

static int textWidth(const FieldDecl& f)
{
    return f.type == FieldType::CString ? f.size - 1 : f.size;
}

RecordBuffer::RecordBuffer(const FileDecl& decl)
    : m_decl(&decl), m_text(decl.fields.size()), m_number(decl.fields.size(), 0),
      m_memo(decl.memos.size())
{
    for (const FieldDecl& f : decl.fields)
        if (f.secret) {
            m_sealed.resize(decl.fields.size());
            break;
        }
}

void RecordBuffer::clear()
{
    for (QString& s : m_text)
        s.clear();
    std::fill(m_number.begin(), m_number.end(), 0);
    for (QString& s : m_memo)
        s.clear();
    for (Sealed& s : m_sealed)
        s = {};
}

void RecordBuffer::setText(int field, const QString& value)
{
    QString text = fitText(value, textWidth(m_decl->fields[field]));
    if (!m_sealed.empty() && m_sealed[size_t(field)].locked && text != m_text[field])
        m_sealed[size_t(field)] = {};
    m_text[field] = std::move(text);
}

QString RecordBuffer::storedSecret(int field) const
{
    return m_sealed.empty() ? QString() : m_sealed[size_t(field)].stored;
}

bool RecordBuffer::isLocked(int field) const
{
    return !m_sealed.empty() && m_sealed[size_t(field)].locked;
}

void RecordBuffer::setStoredSecret(int field, const QString& stored, bool locked)
{
    if (m_sealed.empty())
        return;
    m_sealed[size_t(field)] = {stored, locked};
    if (locked)
        m_text[field].clear();
}

bool RecordBuffer::anyLocked() const
{
    return std::any_of(m_sealed.begin(), m_sealed.end(), [](const Sealed& s) { return s.locked; });
}

bool RecordBuffer::sameField(int field, const RecordBuffer& other) const
{
    if (m_text[field] != other.m_text[field] || m_number[field] != other.m_number[field])
        return false;
    const bool locked = isLocked(field);
    return locked == other.isLocked(field) &&
           (!locked || m_sealed[size_t(field)].stored == other.m_sealed[size_t(field)].stored);
}

QString RecordBuffer::paddedText(int field) const
{
    const QString& s = m_text[field];
    return s + QString(textWidth(m_decl->fields[field]) - s.size(), u' ');
}

void RecordBuffer::setLong(int field, qint64 value)
{
    const FieldDecl& f = m_decl->fields[field];
    if (f.type == FieldType::Byte)
        m_number[field] = quint8(value);
    else
        m_number[field] = qint32(value);
}

Decimal RecordBuffer::decimal(int field) const
{
    return {m_number[field], m_decl->fields[field].scale};
}

DecimalStatus RecordBuffer::setDecimal(int field, const Decimal& value)
{
    const FieldDecl& f = m_decl->fields[field];
    return takeDecimal(field, value.rescaled(f.scale, f.size));
}

DecimalStatus RecordBuffer::takeDecimal(int field, const DecimalResult& converted)
{
    if (converted.ok())
        m_number[field] = converted.value.units;
    return converted.status;
}

void RecordBuffer::setMemo(int memo, const QString& value)
{
    const int max = m_decl->memos[memo].maxLength;
    m_memo[memo] = value.size() > max ? value.left(max) : value;
}

QVariant RecordBuffer::fieldValue(int field) const
{
    const FieldDecl& f = m_decl->fields[field];
    if (isText(f.type))
        return m_text[field];
    if (f.type == FieldType::Decimal)
        return decimal(field).toString();
    return qint32(m_number[field]);
}

DecimalStatus RecordBuffer::setFieldValue(int field, const QVariant& value)
{
    const FieldDecl& f = m_decl->fields[field];
    if (isText(f.type)) {
        setText(field, value.toString());
        return DecimalStatus::Ok;
    }
    if (f.type != FieldType::Decimal) {
        // A whole number the field cannot hold is refused, never wrapped.
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok) {
            // No value, or a blank text, is no number: 0, as a cleared field.
            if (value.isValid() && !value.toString().trimmed().isEmpty())
                return DecimalStatus::NotANumber;
            setLong(field, 0);
            return DecimalStatus::Ok;
        }
        const qint64 low = f.type == FieldType::Byte ? 0 : std::numeric_limits<qint32>::min();
        const qint64 high = f.type == FieldType::Byte ? 255 : std::numeric_limits<qint32>::max();
        if (n < low || n > high)
            return DecimalStatus::OutOfRange;
        setLong(field, n);
        return DecimalStatus::Ok;
    }
    return takeDecimal(field, Decimal::fromVariant(value, f.scale, f.size));
}

static QString bareName(const FileDecl& decl, const QString& fullName, bool* ok)
{
    const int colon = fullName.indexOf(u':');
    *ok = colon > 0 &&
          fullName.left(colon).compare(QLatin1String(decl.prefix), Qt::CaseInsensitive) == 0;
    return fullName.mid(colon + 1);
}

QVariant RecordBuffer::value(const QString& fullName) const
{
    bool ok = false;
    const QString name = bareName(*m_decl, fullName, &ok);
    if (!ok)
        return {};
    if (int f = m_decl->fieldIndex(name); f >= 0)
        return fieldValue(f);
    if (int m = m_decl->memoIndex(name); m >= 0)
        return m_memo[m];
    return {};
}

bool RecordBuffer::setValue(const QString& fullName, const QVariant& value)
{
    bool ok = false;
    const QString name = bareName(*m_decl, fullName, &ok);
    if (!ok)
        return false;
    if (int f = m_decl->fieldIndex(name); f >= 0)
        return setFieldValue(f, value) == DecimalStatus::Ok;
    if (int m = m_decl->memoIndex(name); m >= 0) {
        setMemo(m, value.toString());
        return true;
    }
    return false;
}

bool RecordBuffer::operator==(const RecordBuffer& other) const
{
    if (m_decl != other.m_decl || m_memo != other.m_memo)
        return false;
    for (int f = 0; f < int(m_text.size()); ++f)
        if (!sameField(f, other))
            return false;
    return true;
}

} // namespace koral
