#include "data/leftovers.h"

#include "data/keyed_file.h"
#include "data/server_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace koral {

void Leftovers::removeCopying(const QString& target)
{
    const QString temp = target + QStringLiteral(".copying");
    QFile::remove(temp + QStringLiteral("-journal"));
    QFile::remove(temp);
}

void Leftovers::removeStaleCreating(const QString& path)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    // Only the names the program makes: "<name>.creating.<pid>-<n>", with
    // "-journal" after it for the journal of one.
    const QRegularExpression made(QStringLiteral("^") + QRegularExpression::escape(name) +
                                  QStringLiteral("\\.creating\\.\\d+-\\d+(-journal)?$"));
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-StaleAfterSeconds);
    const QDir folder = file.absoluteDir();
    for (const QFileInfo& f :
         folder.entryInfoList({name + QStringLiteral(".creating.*")}, QDir::Files | QDir::Hidden))
        if (made.match(f.fileName()).hasMatch() && f.lastModified() < stale)
            QFile::remove(f.absoluteFilePath());
}

void Leftovers::removeAtStart(const QStringList& labels)
{
    if (ServerStore::active())
        return;
    for (const QString& label : labels)
        removeStaleCreating(KeyedFile::pathFor(label));
}

} // namespace koral
