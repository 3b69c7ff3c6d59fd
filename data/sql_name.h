#pragma once
// Table, column and index names as SQL writes them: in double quotes, with
// any quote inside doubled. Names come from the dictionary, never from input.

#include <QString>

namespace koral {

inline QString quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

inline QString quoted(const char* name)
{
    return quoted(QString::fromLatin1(name));
}

} // namespace koral
