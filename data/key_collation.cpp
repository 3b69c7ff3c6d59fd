#include "data/key_collation.h"

#include <algorithm>
#include <cstring>

#include <QChar>

namespace koral {

QString foldCase(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    return ascii ? text.toUpper() : text.toLower().toUpper();
}

QString keyText(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return foldCase(n == text.size() ? text : text.left(n));
}

int compareKeyText(const QString& a, const QString& b)
{
    // Key columns compare their UTF-8 bytes, which is code point order.
    const QByteArray x = keyText(a).toUtf8();
    const QByteArray y = keyText(b).toUtf8();
    const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

int keyFoldingVersion()
{
    constexpr int Rules = 1; // raise when keyText() changes
    return Rules << 8 | int(QChar::currentUnicodeVersion());
}

} // namespace koral
