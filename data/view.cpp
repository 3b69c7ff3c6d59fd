#include "data/view.h"

namespace koral {

View::View(KeyedFile& file, const QString& key) : m_file(file), m_key(key), m_startKey(file.decl())
{}

bool View::setFilter(const QString& text, const ExpressionScope* bindings, QString* error)
{
    m_expression = {};
    m_seekTerm.reset();
    m_accepts = {};
    m_bindings = bindings;
    if (text.trimmed().isEmpty())
        return true;
    QString why;
    Expression parsed = Expression::parse(text, &why);
    if (!parsed.isValid()) {
        if (error)
            *error = why;
        return false;
    }
    m_expression = parsed;
    // Seek only where the equality is on the first field of the view's key.
    const KeyDecl* key = m_file.decl().key(m_key);
    const NameRegistry registry({&m_file.decl()});
    if (auto term = m_expression.equalityOn(&m_file.decl(), registry);
        term && key && !key->components.empty() &&
        term->field.section(u':', 1).compare(QLatin1String(key->components[0]),
                                             Qt::CaseInsensitive) == 0)
        m_seekTerm = term;
    m_accepts = [this] {
        BufferScope fields{&m_file.buffer()};
        ChainedScope scope{&fields};
        if (m_bindings)
            scope.add(m_bindings);
        return m_expression.isTrue(scope);
    };
    return true;
}

// The seek value of the filter's equality, in the form the key column holds;
// nothing when the field cannot hold the value, so that no seek stands in
// for the filter.
static std::optional<QVariant> storedForm(const FieldDecl& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::String:
    case FieldType::CString:
        return fitText(value.toString(), field.size);
    case FieldType::Decimal: {
        const DecimalResult d = Decimal::fromVariant(value, field.scale, field.size);
        if (!d.ok())
            return std::nullopt;
        return d.value.units;
    }
    default:
        return value.toLongLong();
    }
}

ErrorCode View::start(bool fromBuffer)
{
    m_at = {};
    if (m_seekTerm) {
        std::optional<QVariant> value = m_seekTerm->otherValue;
        if (m_seekTerm->otherIsName())
            value = m_bindings ? m_bindings->lookup(m_seekTerm->otherName) : std::nullopt;
        const FieldDecl& field = m_file.decl().fields[size_t(m_seekTerm->entry.index)];
        const std::optional<QVariant> stored = value ? storedForm(field, *value) : std::nullopt;
        m_seek = stored ? QVariantList{*stored} : QVariantList{};
    }
    m_fromBuffer = fromBuffer;
    m_startKey = m_file.buffer();
    if (m_seek.isEmpty())
        return fromBuffer ? m_file.setFromBuffer(m_key) : m_file.set(m_key);
    return m_file.setWithin(m_key, m_seek, fromBuffer);
}

ErrorCode View::set()
{
    return start(false);
}

ErrorCode View::setFromBuffer()
{
    return start(true);
}

ErrorCode View::reset(const Position& position)
{
    if (ErrorCode err = m_file.set(m_key); err != NoError)
        return err;
    if (!m_seek.isEmpty())
        m_file.setWithin(m_key, m_seek);
    m_at = {};
    return m_file.reset(position);
}

ErrorCode View::next()
{
    return step(true);
}

ErrorCode View::previous()
{
    return step(false);
}

ErrorCode View::step(bool forward)
{
    // Records that the filter rejects are passed over; at the end the buffer
    // and the place in the sequence are those of the last record accepted.
    const RecordBuffer saved = m_file.buffer();
    for (;;) {
        const ErrorCode err = forward ? m_file.next() : m_file.previous();
        if (err == NoError && (!m_accepts || m_accepts())) {
            m_at = m_file.position();
            return NoError;
        }
        if (err == NoError)
            continue;
        if (m_accepts) {
            if (m_at.isValid()) {
                m_file.reset(m_at);
                m_file.next();
            } else {
                m_file.buffer() = m_startKey;
                start(m_fromBuffer);
            }
        }
        m_file.buffer() = saved;
        return err;
    }
}

} // namespace koral
