#pragma once
// A NETFILES file of version 1 for the upgrade tests and their helper.

#include "data/dictionary.h"
#include "data/keyed_file.h"

namespace koral::test {

inline QString fileId(int i)
{
    return QStringLiteral("F%1").arg(i, 7, 10, QLatin1Char('0'));
}

inline QString description(int i)
{
    return QStringLiteral("description of file %1").arg(i);
}

// count records of the version-1 layout, each with its description.
inline bool makeNetFilesVersion1(int count)
{
    KeyedFile f(*Dictionary::upgradeLayout(QStringLiteral("V1_NET1")), QStringLiteral("NETFILES"));
    if (f.create() != NoError || f.open() != NoError)
        return false;
    f.stream();
    for (int i = 0; i < count; ++i) {
        RecordBuffer& b = f.buffer();
        b.clear();
        b.setValue(QStringLiteral("V1_NET1:NETFILE_ID"), fileId(i));
        b.setValue(QStringLiteral("V1_NET1:NETADDR_ID"), QStringLiteral("A%1").arg(i % 50));
        b.setValue(QStringLiteral("V1_NET1:TITLE"), QStringLiteral("title %1").arg(i));
        b.setValue(QStringLiteral("V1_NET1:FILE_NAME"), QStringLiteral("/files/%1.pdf").arg(i));
        b.setValue(QStringLiteral("V1_NET1:DATE_ENTERED"), 80000 + i % 1000);
        b.setValue(QStringLiteral("V1_NET1:DESCRIPTION"), description(i));
        if (f.append() != NoError)
            return false;
    }
    if (f.flush() != NoError || f.build() != NoError)
        return false;
    f.close();
    return true;
}

} // namespace koral::test
