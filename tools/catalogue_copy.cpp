#include "tools/catalogue_copy.h"

#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/leftovers.h"
#include "data/standard_messages.h"
#include "engine/kept_pages.h"

#include <QDir>
#include <QFileInfo>

namespace koral {

const QStringList& CatalogueCopy::files()
{
    static const QStringList eleven{
        QStringLiteral("BROWSERS"), QStringLiteral("EMAIL"),   QStringLiteral("EMCATEG"),
        QStringLiteral("KEYTERMS"), QStringLiteral("MAILAPP"), QStringLiteral("NETADDR"),
        QStringLiteral("NETFILES"), QStringLiteral("NOTES"),   QStringLiteral("WEBPAGES"),
        QStringLiteral("WEBTYPES"), QStringLiteral("VIEWERS"),
    };
    return eleven;
}

namespace {

QString reasonFor(const KeyedFile& file)
{
    if (file.errorCode() == FileLocked)
        return QStringLiteral("the file stayed locked by another station");
    QString reason = errorCodeText(file.errorCode());
    if (!file.errorText().isEmpty())
        reason += QStringLiteral(" (%1)").arg(file.errorText());
    return reason;
}

} // namespace

QList<CopyProblem> CatalogueCopy::copyInto(const QString& folder, const QStringList& labels,
                                           QStringList* copied)
{
    QList<CopyProblem> problems;
    const QDir destination(QDir::fromNativeSeparators(folder));
    if (!QDir().mkpath(destination.absolutePath())) {
        for (const QString& label : labels)
            problems.append({label, folder, QStringLiteral("the folder cannot be made")});
        return problems;
    }
    for (const QString& label : labels) {
        const FileDecl* decl = Dictionary::file(label);
        if (!decl) {
            problems.append({label, folder, QStringLiteral("no such data file is declared")});
            continue;
        }
        KeyedFile file(*decl);
        if (!file.exists()) {
            // A file not made yet holds nothing to lose; but an older copy
            // left at the destination would come back with a restore.
            if (QFileInfo::exists(KeyedFile::pathFor(destination.absoluteFilePath(label))))
                problems.append({label, folder,
                                 QStringLiteral("the data folder holds no such file; the older "
                                                "copy there is left as it was")});
            continue;
        }
        // A copy of an earlier run that was cut off (a full disk, a kill)
        // left its working file and journal: they go before and after.
        const QString target = KeyedFile::pathFor(destination.absoluteFilePath(label));
        Leftovers::removeCopying(target);
        if (file.copyTo(destination.absoluteFilePath(label)) != NoError) {
            problems.append({label, folder, reasonFor(file)});
            Leftovers::removeCopying(target);
        } else if (copied) {
            *copied << label;
        }
    }
    if (labels == files())
        problems += copyKeptPages(folder);
    return problems;
}

QList<CopyProblem> CatalogueCopy::copyKeptPages(const QString& folder)
{
    QList<CopyProblem> problems;
    const QString setting = KeptPages::folderSetting();
    const QDir source(KeptPages::folder());
    // Copies kept outside the data folder are the user's own place, not the catalogue's.
    if (QDir::isAbsolutePath(setting) || setting.startsWith(QLatin1String("..")) ||
        !source.exists())
        return problems;
    const QDir destination(QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(setting));
    if (!QDir().mkpath(destination.absolutePath())) {
        problems.append({QLatin1String(KeptPages::DefaultFolder), folder,
                         QStringLiteral("the folder cannot be made")});
        return problems;
    }
    // Each copy is written whole and renamed into place, so a plain file copy
    // reads one whole version; one already there as it is here is left.
    // The copies and their texts; the words' index is made again from them.
    for (const QFileInfo& f : source.entryInfoList({"*.html", "*.txt"}, QDir::Files)) {
        const QString target = destination.absoluteFilePath(f.fileName());
        const QFileInfo there(target);
        if (there.exists() && there.size() == f.size() && there.lastModified() >= f.lastModified())
            continue;
        QFile::remove(target);
        if (!QFile::copy(f.absoluteFilePath(), target))
            problems.append({f.fileName(), folder, QStringLiteral("the file could not be copied")});
    }
    return problems;
}

QString CatalogueCopy::problemText(const QList<CopyProblem>& problems)
{
    if (problems.isEmpty())
        return {};
    QStringList lines{problems.size() == 1
                          ? QStringLiteral("One file was not copied:")
                          : QStringLiteral("%1 files were not copied:").arg(problems.size())};
    for (const CopyProblem& p : problems)
        lines << QStringLiteral("%1 to %2: %3")
                     .arg(p.file, QDir::toNativeSeparators(p.folder), p.reason);
    return lines.join(QLatin1Char('|'));
}

} // namespace koral
