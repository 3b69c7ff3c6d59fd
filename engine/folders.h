#pragma once
// The fixed folders and programs of the installation. Each is a setting in the
// profile (section "Folders"); its default is the literal Windows path, and on
// other systems the same tree under the home folder ("~/zelt/krfloppy/").

#include <QString>

namespace koral {

class Folders
{
public:
    enum Folder
    {
        Install,       // "c:\zelt\"
        ViewerSet,     // "c:\zelt\krfloppy\"
        ViewerProgram, // "c:\zelt\krfloppy\krfloppy.exe"
        FirstBackup,   // "c:\bu_zelt\data\koral"
        SecondBackup,  // "c:\zelt\koral\backup\"
        BackupBatch,   // "c:\zelt\koralbu.bat"
        OdbcSetup,     // "c:\zelt\setup.exe"
    };

    static constexpr const char* Section = "Folders";

    // The profile's value, or the default when the profile holds none.
    static QString path(Folder folder);
    static QString defaultPath(Folder folder);
    static QString profileKey(Folder folder);

    // A folder as texts show it: native separators, no trailing separator.
    static QString shown(const QString& folder);

    static QString install() { return path(Install); }
    static QString viewerSet() { return path(ViewerSet); }
    static QString viewerProgram() { return path(ViewerProgram); }
    static QString firstBackup() { return path(FirstBackup); }
    static QString secondBackup() { return path(SecondBackup); }
    static QString backupBatch() { return path(BackupBatch); }
    static QString odbcSetup() { return path(OdbcSetup); }
};

} // namespace koral
