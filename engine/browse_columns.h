#pragma once
// The columns of a list format string as the browse engine and its list
// control use them: width, alignment, colours carried in the row ("*" among
// the flags), heading and display picture, in the order written.
// "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@" is two columns.

#include <QString>
#include <vector>

namespace koral {

struct BrowseColumn
{
    int width = 0; // in dialog units
    QChar alignment = u'L';
    bool coloured = false;
    QString heading;
    QString picture; // "@s10"
};

std::vector<BrowseColumn> parseBrowseColumns(const QString& format);

} // namespace koral
