#pragma once
// The checks and the repair of damage in a file of the data folder that
// SQLite's own reads cannot see, for the SQLite store.

#include "data/error_codes.h"
#include "data/record_buffer.h"

#include <QString>

struct sqlite3;

namespace koral::sqlite_repair {

// What tells one state of a file from another: its change counter (bytes 24
// to 27 of the header, raised by SQLite with every committed change), its size
// and its time of change. Empty when the header cannot be read.
QString fileState(const QString& path);

// A probe that found the keys intact leaves a mark on the file (an extended
// attribute, outside its contents): the state it found (fileState()), the
// file's identity on its disk and what the open found of its secret fields
// (a number the store gives). A later process that finds the file in that
// same state, the same file, need not probe again nor look through its
// records for sealed values; any write, a copy or a file put in its place
// tells otherwise. Where the file system keeps no such marks, every first
// open probes.
bool keysCheckedBefore(const QString& path, int* secretsLevel = nullptr);
// Whether a state of the file (fileState()) is the one that follows another
// after a single committed write: another station's commit in between would
// have raised the change counter once more.
bool isNextState(const QString& before, const QString& after);
void noteKeysChecked(const QString& path, const QString& state, int secretsLevel);

// Damage to the keys that SQLite cannot see from the schema: every key's
// index is read from its root to its first and last entries, and at evenly
// spread records of the table the index is sought for the record's entry. A
// damaged page on the way, or an entry missing, means that the keys must be
// rebuilt. Runs on a connection of its own in a few milliseconds, whatever
// the size of the file.
bool keysIntact(const QString& path, const FileDecl& decl, QString* why = nullptr);
// The same over a connection to the file that is open already.
// *locked tells a probe that another connection's lock kept from reading.
bool keysIntact(sqlite3* db, const FileDecl& decl, QString* why = nullptr, bool* locked = nullptr);
// Whether every record of the table reads by its row alone, every field and
// memo, without any key.
bool tableReadable(const QString& path, const FileDecl& decl, QString* why = nullptr);
// The whole file read and checked, every page of its records and keys
// (where keysIntact only probes): true when it is sound, else why not.
bool checkWhole(const QString& path, QString* why = nullptr);
// Makes the closed file anew from its records, where damaged index pages
// cannot be dropped, and puts the copy in its place in one rename.
ErrorState rebuildByCopy(const QString& path, const FileDecl& decl);

} // namespace koral::sqlite_repair
