#include "tools/standard_backup.h"

#include "tools/frame_command_window.h"

#include "engine/ask.h"
#include "engine/folders.h"

#include <QDir>

namespace koral {

QList<CopyProblem> StandardBackup::copyToBackupFolders(QStringList* copied)
{
    QStringList first;
    QStringList second;
    QList<CopyProblem> problems =
        CatalogueCopy::copyInto(Folders::firstBackup(), CatalogueCopy::files(), &first);
    problems += CatalogueCopy::copyInto(Folders::secondBackup(), CatalogueCopy::files(), &second);
    if (copied) {
        copied->clear();
        for (const QString& label : first)
            if (second.contains(label))
                *copied << label;
    }
    return problems;
}

bool StandardBackup::report(const QString& caption, const QList<CopyProblem>& problems)
{
    if (problems.isEmpty())
        return true;
    ask::message(caption, CatalogueCopy::problemText(problems), MessageIcon::Warning);
    return false;
}

QString StandardBackup::successText(const QStringList& copied)
{
    if (copied.isEmpty())
        return QStringLiteral("Backup: nothing was copied - the data folder %1 holds no data "
                              "file yet")
            .arg(QDir::toNativeSeparators(QDir::currentPath()));
    return QStringLiteral("Backup done: %1 copied to %2 and %3")
        .arg(copied.size() == 1 ? QStringLiteral("1 data file (%1)").arg(copied.front())
                                : QStringLiteral("%1 data files (%2)")
                                      .arg(copied.size())
                                      .arg(copied.join(QStringLiteral(", "))),
             QDir::toNativeSeparators(Folders::firstBackup()),
             QDir::toNativeSeparators(Folders::secondBackup()));
}

void registerStandardBackup(WindowServices& services)
{
    services.registerProcedure(QStringLiteral("STANDARDBACKUP"), [](const ProcedureStart& s) {
        return new FrameCommandWindow(s, [](FrameCommandWindow& window) {
            QStringList copied;
            if (StandardBackup::report(QString::fromLatin1(StandardBackup::Caption),
                                       StandardBackup::copyToBackupFolders(&copied)))
                window.showStatus(StandardBackup::successText(copied),
                                  StandardBackup::StatusMessageMs);
        });
    });
}

} // namespace koral
