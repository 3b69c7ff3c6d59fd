#include "engine/browse_columns.h"

#include <QRegularExpression>

namespace koral {

std::vector<BrowseColumn> parseBrowseColumns(const QString& format)
{
    // width, alignment, optional "(offset)", flags after "|", "~heading~",
    // heading alignment and offset, "@picture@", then trailing flags ("?", "#").
    static const QRegularExpression column(QStringLiteral(
        R"((\d+)([LRCDlrcd])(?:\(\d+\))?(?:\|([^~@]*))?(?:~([^~]*)~([LRCDlrcd])?(?:\(\d+\))?)?(@[^@]*)@([^\d]*))"));
    std::vector<BrowseColumn> columns;
    auto it = column.globalMatch(format);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        BrowseColumn c;
        c.width = m.captured(1).toInt();
        c.alignment = m.captured(2).at(0).toUpper();
        c.coloured = m.captured(3).contains(u'*');
        c.heading = m.captured(4);
        c.picture = m.captured(6);
        columns.push_back(c);
    }
    return columns;
}

} // namespace koral
