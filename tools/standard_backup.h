#pragma once
// STANDARDBACKUP, from the frame's Backup submenu: the eleven data files
// copied into the first backup folder, then into the second, on the frame's
// own context. Files that could not be copied are named, with the reason, in
// one message after all the copies; a backup that copied everything says so
// in a brief line of the frame's status bar and asks nothing.

#include "tools/catalogue_copy.h"

namespace koral {

class WindowServices;

class StandardBackup
{
public:
    static constexpr const char* Caption = "Standard Backup";
    // How long the frame's status bar shows that the backup succeeded.
    static constexpr int StatusMessageMs = 10000;

    // The copies into both backup folders, in order; what was not copied.
    // copied, when given, gets the labels of the files copied into both.
    static QList<CopyProblem> copyToBackupFolders(QStringList* copied = nullptr);
    // Shows one message naming the problems, if there are any, under caption.
    // True when there were none.
    static bool report(const QString& caption, const QList<CopyProblem>& problems);
    // The status-bar line of a backup that copied everything: what it copied
    // (the files by label) and where to.
    static QString successText(const QStringList& copied);
};

// Registers STANDARDBACKUP.
void registerStandardBackup(WindowServices& services);

} // namespace koral
