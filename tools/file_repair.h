#pragma once
// FILEREPAIR, the File menu's file repair utility where no program of the
// user's serves it: every data file of the catalogue read and checked whole,
// records and keys, on the frame's own context, each file's progress in the
// frame's status bar; keys found damaged are rebuilt from the records (which
// are never changed), and one report tells what was found in each file.

#include "data/counted_open.h"

#include <functional>
#include <QList>
#include <QString>

namespace koral {

class WindowServices;

struct RepairFinding
{
    enum State
    {
        Missing,     // the data folder holds no such file
        Sound,       // nothing wrong
        Repaired,    // damaged keys rebuilt, and now sound
        NotRepaired, // damage the rebuild did not mend
        Unreadable,  // records that do not read: the file is left as it is
        OnServer,    // kept on the server, which looks after its own files
    };
    QString file; // the file's label, "NETADDR"
    State state = Missing;
    QString detail; // what the check found
};

class FileRepair
{
public:
    static constexpr const char* Caption = "File Repair Utility";

    // Told before each file: its number from 1, the count and its label.
    using Progress = std::function<void(int number, int count, const QString& file)>;
    // Checks and repairs the catalogue's data files in the current folder.
    // With the program's counted open, its other handles of a rebuilt file
    // start again on it.
    static QList<RepairFinding> run(CountedOpen* opener, const Progress& progress = {});
    // The report, "|" between lines.
    static QString reportText(const QList<RepairFinding>& findings);
};

void registerFileRepair(WindowServices& services);

} // namespace koral
