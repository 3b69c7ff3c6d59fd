#include "engine/folders.h"

#include "engine/profile.h"

#include <QDir>

namespace koral {

namespace {

struct FolderSetting
{
    const char* key;
    const char* windowsPath;
    const char* homeRelative; // under the home folder elsewhere
};

// In the order of Folders::Folder.
constexpr FolderSetting kSettings[] = {
    {"Install", "c:\\zelt\\", "zelt/"},
    {"ViewerSet", "c:\\zelt\\krfloppy\\", "zelt/krfloppy/"},
    {"ViewerProgram", "c:\\zelt\\krfloppy\\krfloppy.exe", "zelt/krfloppy/krfloppy"},
    {"FirstBackup", "c:\\bu_zelt\\data\\koral", "bu_zelt/data/koral"},
    {"SecondBackup", "c:\\zelt\\koral\\backup\\", "zelt/koral/backup/"},
    {"BackupBatch", "c:\\zelt\\koralbu.bat", "zelt/koralbu.bat"},
    {"OdbcSetup", "c:\\zelt\\setup.exe", "zelt/setup.exe"},
};

} // namespace

QString Folders::profileKey(Folder folder)
{
    return QString::fromLatin1(kSettings[folder].key);
}

QString Folders::defaultPath(Folder folder)
{
#ifdef Q_OS_WIN
    return QString::fromLatin1(kSettings[folder].windowsPath);
#else
    return QDir::homePath() + QLatin1Char('/') +
           QString::fromLatin1(kSettings[folder].homeRelative);
#endif
}

QString Folders::shown(const QString& folder)
{
    QString text = QDir::toNativeSeparators(folder);
    while (text.size() > 1 && (text.endsWith(u'/') || text.endsWith(u'\\')))
        text.chop(1);
    return text;
}

QString Folders::path(Folder folder)
{
    const QString value =
        Profile::application().value(QString::fromLatin1(Section), profileKey(folder), {});
    return value.trimmed().isEmpty() ? defaultPath(folder) : value.trimmed();
}

} // namespace koral
