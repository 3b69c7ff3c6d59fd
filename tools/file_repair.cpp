#include "tools/file_repair.h"

#include "tools/catalogue_copy.h"
#include "tools/frame_command_window.h"

#include "data/dictionary.h"
#include "data/storage_services.h"
#include "engine/ask.h"
#include "engine/companion_programs.h"

#include <QCoreApplication>
#include <QDir>

namespace koral {

QList<RepairFinding> FileRepair::run(CountedOpen* opener, const Progress& progress)
{
    QList<RepairFinding> findings;
    const QStringList& labels = CatalogueCopy::files();
    int number = 0;
    for (const QString& label : labels) {
        ++number;
        if (progress)
            progress(number, int(labels.size()), label);
        RepairFinding finding{label};
        const FileDecl* decl = Dictionary::file(label);
        if (!decl)
            continue;
        KeyedFile file(*decl);
        // A store that keeps its keys whole itself (the server) has nothing
        // to check here.
        if (file.store().keepsKeysWhole()) {
            finding.state = RepairFinding::OnServer;
        } else if (!file.exists()) {
            finding.state = RepairFinding::Missing;
        } else if (QString why; !file.store().tableReadable(&why)) {
            finding.state = RepairFinding::Unreadable;
            finding.detail = why;
        } else if (file.store().checkWhole(&why) && file.store().keysIntact(true, &why)) {
            finding.state = RepairFinding::Sound;
        } else {
            finding.detail = why;
            ErrorState failed;
            const ErrorCode rc =
                opener ? opener->rebuild(file, &failed) : CountedOpen::rebuildKeys(file, &failed);
            file.close();
            QString after;
            if (rc == NoError && file.store().checkWhole(&after)) {
                finding.state = RepairFinding::Repaired;
            } else {
                finding.state = RepairFinding::NotRepaired;
                if (rc != NoError)
                    after = errorCodeText(rc);
                finding.detail += QStringLiteral("; after the rebuild: ") + after;
            }
        }
        findings << finding;
    }
    return findings;
}

QString FileRepair::reportText(const QList<RepairFinding>& findings)
{
    QStringList lines{
        QStringLiteral("Data files in %1:").arg(QDir::toNativeSeparators(QDir::currentPath()))};
    int damaged = 0;
    for (const RepairFinding& f : findings) {
        QString line;
        switch (f.state) {
        case RepairFinding::Missing:
            line = QStringLiteral("not made yet, nothing to check");
            break;
        case RepairFinding::Sound:
            line = QStringLiteral("sound");
            break;
        case RepairFinding::Repaired:
            ++damaged;
            line = QStringLiteral("damaged keys (%1) - rebuilt from the records, now sound")
                       .arg(f.detail);
            break;
        case RepairFinding::NotRepaired:
            ++damaged;
            line = QStringLiteral("damaged (%1) - NOT repaired; restore it from a backup")
                       .arg(f.detail);
            break;
        case RepairFinding::Unreadable:
            ++damaged;
            line = QStringLiteral("records do not read (%1) - left as it is; restore it from a "
                                  "backup")
                       .arg(f.detail);
            break;
        case RepairFinding::OnServer:
            line = QStringLiteral("kept on the server, which checks its own files");
            break;
        }
        lines << f.file + QStringLiteral(": ") + line;
    }
    lines << QString()
          << (damaged == 0 ? QStringLiteral("No damage found.")
                           : QStringLiteral("Damage found in %1 file(s).").arg(damaged));
    return lines.join(u'|');
}

void registerFileRepair(WindowServices& services)
{
    services.registerProcedure(
        QString::fromLatin1(CompanionPrograms::RepairProcedure), [](const ProcedureStart& s) {
            return new FrameCommandWindow(s, [](FrameCommandWindow& window) {
                StorageServices* storage = StorageServices::current();
                const QList<RepairFinding> findings = FileRepair::run(
                    storage ? &storage->opener() : nullptr,
                    [&](int number, int count, const QString& file) {
                        window.showStatus(QStringLiteral("File Repair Utility: checking %1 (%2 of "
                                                         "%3) ...")
                                              .arg(file)
                                              .arg(number)
                                              .arg(count),
                                          0);
                        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    });
                window.showStatus({}, 0);
                bool damage = false;
                for (const RepairFinding& f : findings)
                    damage = damage || (f.state != RepairFinding::Sound &&
                                        f.state != RepairFinding::Missing &&
                                        f.state != RepairFinding::OnServer);
                ask::message(QString::fromLatin1(FileRepair::Caption),
                             FileRepair::reportText(findings),
                             damage ? MessageIcon::Warning : MessageIcon::Information);
            });
        });
}

} // namespace koral
