#include "engine/kept_pages.h"

#include "engine/profile.h"

#include <QDir>
#include <QFileInfo>

namespace koral {

namespace {

QString setting(const char* key, const QString& fallback = {})
{
    const QString v = Profile::application()
                          .value(QLatin1String(KeptPages::Section), QLatin1String(key), fallback)
                          .trimmed();
    return v.isEmpty() ? fallback : v;
}

qint64 number(const char* key, qint64 fallback)
{
    bool ok = false;
    const qint64 v = setting(key).toLongLong(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

bool KeptPages::keepCopies()
{
    return setting("KeepCopies", QStringLiteral("1")) != u"0";
}

bool KeptPages::setKeepCopies(bool on)
{
    return Profile::application().setValue(QLatin1String(Section), QStringLiteral("KeepCopies"),
                                           on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString KeptPages::folderSetting()
{
    return setting("Folder", QLatin1String(DefaultFolder));
}

QString KeptPages::folder()
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folderSetting()));
}

QString KeptPages::storedName(const QString& fileName)
{
    const QString path = QDir(folder()).absoluteFilePath(fileName);
    const QString relative = QDir::current().relativeFilePath(path);
    return relative.startsWith(QLatin1String("..")) || QFileInfo(relative).isAbsolute() ? path
                                                                                        : relative;
}

QString KeptPages::pathOf(const QString& storedName)
{
    return QDir::cleanPath(
        QDir::current().absoluteFilePath(QDir::fromNativeSeparators(storedName)));
}

qint64 KeptPages::pageLimit()
{
    return number("PageLimitKB", 5 * 1024) * 1024;
}

qint64 KeptPages::resourceLimit()
{
    return number("ResourceLimitKB", 2 * 1024) * 1024;
}

int KeptPages::pageMs()
{
    return int(std::min<qint64>(number("PageSeconds", 60), 3600) * 1000);
}

} // namespace koral
