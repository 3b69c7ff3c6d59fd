#include "data/dictionary.h"

namespace koral {

int FieldDecl::bytes() const
{
    switch (type) {
    case FieldType::String:
    case FieldType::CString:
        return size;
    case FieldType::Long:
        return 4;
    case FieldType::Decimal:
        return size / 2 + 1; // packed: two digits a byte plus the sign
    case FieldType::Byte:
        return 1;
    }
    return 0;
}

int FileDecl::recordBytes() const
{
    int total = 0;
    for (const FieldDecl& f : fields)
        total += f.bytes();
    return total;
}

int FileDecl::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (name.compare(QLatin1String(fields[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int FileDecl::memoIndex(const QString& name) const
{
    for (size_t i = 0; i < memos.size(); ++i)
        if (name.compare(QLatin1String(memos[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const KeyDecl* FileDecl::key(const QString& label) const
{
    QString bare = label;
    const int colon = bare.indexOf(u':');
    if (colon >= 0) {
        if (bare.left(colon).compare(QLatin1String(prefix), Qt::CaseInsensitive) != 0)
            return nullptr;
        bare = bare.mid(colon + 1);
    }
    for (const KeyDecl& k : keys)
        if (bare.compare(QLatin1String(k.label), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace koral
