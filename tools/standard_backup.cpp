#include "tools/standard_backup.h"

#include "tools/frame_command_window.h"

#include "engine/ask.h"
#include "engine/folders.h"

#include <QDir>

namespace koral {

QList<CopyProblem> StandardBackup::copyToBackupFolders()
{
    QList<CopyProblem> problems = CatalogueCopy::copyInto(Folders::firstBackup());
    problems += CatalogueCopy::copyInto(Folders::secondBackup());
    return problems;
}

bool StandardBackup::report(const QString& caption, const QList<CopyProblem>& problems)
{
    if (problems.isEmpty())
        return true;
    ask::message(caption, CatalogueCopy::problemText(problems), MessageIcon::Warning);
    return false;
}

QString StandardBackup::successText()
{
    return QStringLiteral("Backup done: the data files are copied to %1 and %2")
        .arg(QDir::toNativeSeparators(Folders::firstBackup()),
             QDir::toNativeSeparators(Folders::secondBackup()));
}

void registerStandardBackup(WindowServices& services)
{
    services.registerProcedure(QStringLiteral("STANDARDBACKUP"), [](const ProcedureStart& s) {
        return new FrameCommandWindow(s, [](FrameCommandWindow& window) {
            if (StandardBackup::report(QString::fromLatin1(StandardBackup::Caption),
                                       StandardBackup::copyToBackupFolders()))
                window.showStatus(StandardBackup::successText(), StandardBackup::StatusMessageMs);
        });
    });
}

} // namespace koral
