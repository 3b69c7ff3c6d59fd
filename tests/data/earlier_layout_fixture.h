#pragma once
// A TERMS file as the program wrote it before key columns: the keys collated in
// place on the text columns, for the tests of its conversion.

#include "data/key_collation.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "data/keyed_file.h"

#include <QString>
#include <sqlite3.h>

namespace koral::test {

// TERMS as the program wrote it before key columns: the keys collated in place.
inline const char* const EarlierTermsSchema =
    "CREATE TABLE \"TERMS\"(\"_id\" INTEGER PRIMARY KEY, \"_change\" INTEGER NOT NULL DEFAULT "
    "0,\"TERM\" TEXT NOT NULL DEFAULT '' COLLATE KEYTEXT,\"WEIGHT\" INTEGER NOT NULL DEFAULT "
    "0,\"NOTE\" TEXT NOT NULL DEFAULT '');"
    "CREATE UNIQUE INDEX \"TermKey\" ON \"TERMS\"(\"TERM\");"
    "CREATE INDEX \"WEIGHTKEY\" ON \"TERMS\"(\"WEIGHT\");";

inline QString termOf(int i)
{
    static const char* const stems[] = {"Straße", "ärger", "Zebra", "apfel", "Éclair", "mango"};
    return QString::fromUtf8(stems[i % 6]) + QString::number(i);
}

// An earlier-layout TERMS of count records, every third one deleted again so
// that rows have gaps; _change is the record's number modulo 5.
inline bool makeEarlierTerms(int count)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(KeyedFile::pathFor(QStringLiteral("TERMS")).toUtf8().constData(), &db) !=
        SQLITE_OK)
        return false;
    registerKeyCollation(db);
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, EarlierTermsSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO TERMS(_change, TERM, WEIGHT, NOTE) VALUES(?,?,?,?)",
                            -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < count * 3 / 2; ++i) {
        const QByteArray term = termOf(i).toUtf8();
        sqlite3_bind_int(insert, 1, i % 5);
        sqlite3_bind_text(insert, 2, term.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i);
        sqlite3_bind_text(insert, 4, "note", -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok &&
         sqlite3_exec(db, "DELETE FROM TERMS WHERE _id % 3 = 0", nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace koral::test
