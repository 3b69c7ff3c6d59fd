#include "data/leftovers.h"

#include "data/keyed_file.h"
#include "data/server_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace koral {

void Leftovers::removeCopying(const QString& target)
{
    const QString temp = target + QStringLiteral(".copying");
    QFile::remove(temp + QStringLiteral("-journal"));
    QFile::remove(temp);
}

namespace {

// Removes from folder the stale files that stations making any of the data
// files named leave: "<name>.creating.<pid>-<n>", with "-journal" after it for
// the journal of one. The folder is listed once for all of them.
void removeStaleIn(const QDir& folder, const QSet<QString>& names)
{
    const QRegularExpression made(QStringLiteral("^(.+)\\.creating\\.\\d+-\\d+(-journal)?$"));
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-Leftovers::StaleAfterSeconds);
    for (const QFileInfo& f :
         folder.entryInfoList({QStringLiteral("*.creating.*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = made.match(f.fileName());
        if (match.hasMatch() && names.contains(match.captured(1)) && f.lastModified() < stale)
            QFile::remove(f.absoluteFilePath());
    }
}

} // namespace

void Leftovers::removeStaleCreating(const QString& path)
{
    const QFileInfo file(path);
    removeStaleIn(file.absoluteDir(), {file.fileName()});
}

void Leftovers::removeAtStart(const QStringList& labels)
{
    if (ServerStore::active())
        return;
    QHash<QString, QSet<QString>> byFolder;
    for (const QString& label : labels) {
        const QFileInfo file(KeyedFile::pathFor(label));
        byFolder[file.absolutePath()].insert(file.fileName());
    }
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
        removeStaleIn(QDir(it.key()), it.value());
}

} // namespace koral
