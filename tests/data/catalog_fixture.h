#pragma once
// Records of the catalogue files for the integrity tests and their helper:
// add one by field values, count by a field value.

#include "data/data_context.h"

#include <initializer_list>
#include <QList>
#include <QPair>
#include <QString>
#include <utility>

namespace koral::test {

using Values = std::initializer_list<std::pair<const char*, QString>>;

using FieldValues = QList<QPair<QString, QString>>;

// Adds a record to a file of ctx (created when missing); 0 or the error.
inline ErrorCode addRecord(DataContext& ctx, const QString& label, const FieldValues& values)
{
    KeyedFile* f = ctx.file(label);
    const bool wasOpen = f->isOpen();
    if (!wasOpen && f->open() == FileNotFound)
        f->create(), f->open();
    f->buffer().clear();
    for (const auto& [field, value] : values)
        f->buffer().setValue(field, value);
    const ErrorCode rc = f->add();
    if (!wasOpen)
        f->close();
    return rc;
}

inline ErrorCode addRecord(DataContext& ctx, const char* label, Values values)
{
    FieldValues list;
    for (const auto& [field, value] : values)
        list.append({QString::fromLatin1(field), value});
    return addRecord(ctx, QString::fromLatin1(label), list);
}

// Records of a file whose field equals value (all records for a null field).
inline int countWhere(DataContext& ctx, const char* label, const char* field = nullptr,
                      const QString& value = {})
{
    KeyedFile* f = ctx.file(QString::fromLatin1(label));
    const bool wasOpen = f->isOpen();
    if (!wasOpen && f->open() != NoError)
        return 0;
    int n = 0;
    f->setPhysical();
    while (f->next() == NoError)
        if (!field || f->buffer().value(QString::fromLatin1(field)).toString() == value)
            ++n;
    if (!wasOpen)
        f->close();
    return n;
}

// Positions the file on the record whose primary key holds value.
inline ErrorCode getByPrimary(KeyedFile& f, const char* field, const QString& value)
{
    f.buffer().clear();
    f.buffer().setValue(QString::fromLatin1(field), value);
    return f.get(QLatin1String(f.decl().keys[0].label));
}

} // namespace koral::test
