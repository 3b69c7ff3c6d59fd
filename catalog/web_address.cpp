#include "catalog/web_address.h"

#include <QStringList>

namespace koral {

namespace {

constexpr int AddressLength = 1000; // the item's and the page's URL

} // namespace

bool usableAddress(const QString& url)
{
    if (url.isEmpty() || url.size() > AddressLength)
        return false;
    for (QChar c : url)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    qsizetype i = 0;
    if (!((url[0] >= u'a' && url[0] <= u'z') || (url[0] >= u'A' && url[0] <= u'Z')))
        return false;
    while (i < url.size() &&
           (url[i].isLetterOrNumber() || url[i] == u'+' || url[i] == u'-' || url[i] == u'.') &&
           url[i].unicode() < 0x80)
        ++i;
    if (i >= url.size() || url[i] != u':' || i < 2) // "c:" is a drive, not a scheme
        return false;
    const QString scheme = url.left(i).toLower();
    static const QStringList refused{QStringLiteral("javascript"), QStringLiteral("vbscript"),
                                     QStringLiteral("data"), QStringLiteral("place")};
    return !refused.contains(scheme);
}

} // namespace koral
