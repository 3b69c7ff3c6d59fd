#include "data/store/sqlite/sqlite_functions.h"

#include "data/key_collation.h"

#include <algorithm>
#include <cstring>
#include <QChar>
#include <sqlite3.h>

namespace koral {

namespace {

int trimmedLength(const char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// Upper case of one code point, decoded from UTF-8 at s[i].
char32_t nextUpper(const unsigned char* s, int n, int& i)
{
    char32_t c = s[i++];
    if (c >= 0x80) {
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : 0x1F;
        while (extra-- > 0 && i < n)
            c = (c << 6) | (s[i++] & 0x3F);
        return QChar::toUpper(uint(c));
    }
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

int compareUtf8(const unsigned char* a, int an, const unsigned char* b, int bn)
{
    int i = 0;
    int j = 0;
    while (i < an && j < bn) {
        if (a[i] < 0x80 && b[j] < 0x80) {
            // Fast path for ASCII.
            unsigned char x = a[i], y = b[j];
            if (x >= 'a' && x <= 'z')
                x -= 32;
            if (y >= 'a' && y <= 'z')
                y -= 32;
            if (x != y)
                return x < y ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t x = nextUpper(a, an, i);
        const char32_t y = nextUpper(b, bn, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < an)
        return 1;
    if (j < bn)
        return -1;
    return 0;
}

int collate(void*, int an, const void* a, int bn, const void* b)
{
    an = trimmedLength(static_cast<const char*>(a), an);
    bn = trimmedLength(static_cast<const char*>(b), bn);
    return compareUtf8(static_cast<const unsigned char*>(a), an,
                       static_cast<const unsigned char*>(b), bn);
}

} // namespace

void registerKeyCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, KeyCollationName, SQLITE_UTF8, nullptr, collate, nullptr);
}

namespace {
void keyTextFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        keyText(QString::fromUtf8(text, text ? sqlite3_value_bytes(argv[0]) : 0)).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}
} // namespace

void registerKeyTextFunction(sqlite3* db)
{
    sqlite3_create_function_v2(db, KeyTextFunctionName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, keyTextFunction, nullptr, nullptr, nullptr);
}

int sqliteBuiltVersion()
{
    return SQLITE_VERSION_NUMBER;
}

int sqliteRunningVersion()
{
    return sqlite3_libversion_number();
}

} // namespace koral
