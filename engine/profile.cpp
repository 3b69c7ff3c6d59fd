#include "engine/profile.h"

#include <algorithm>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace koral {

namespace {

// Guards the application profile's path and the paths of all profiles, so that
// a path set at start-up is seen whole by every thread.
QMutex pathMutex;

bool isPlainName(const QString& name)
{
    // QSettings reads "/" and "\" as separators of nested groups.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

// The spelling already used in the file for `name`, matched without regard to case.
QString existingSpelling(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

// Enters the section, by its spelling in the file. "[General]" holds the
// top-level keys of an INI file in QSettings' reading, so it needs no group.
void enterSection(QSettings& settings, const QString& section)
{
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
        settings.beginGroup(existingSpelling(settings.childGroups(), section));
}

} // namespace

Profile::Profile(const QString& path) : m_path(path) {}

Profile& Profile::application()
{
    static Profile profile{QString()};
    QMutexLocker lock(&pathMutex);
    if (profile.m_path.isEmpty())
        profile.m_path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                         QStringLiteral("/profile.ini");
    return profile;
}

void Profile::setApplicationPath(const QString& path)
{
    Profile& profile = application();
    QMutexLocker lock(&pathMutex);
    profile.m_path = path;
}

QString Profile::path() const
{
    QMutexLocker lock(&pathMutex);
    return m_path;
}

QString Profile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const
{
    if (!isPlainName(section) || !isPlainName(key))
        return defaultValue;
    QSettings settings(path(), QSettings::IniFormat);
    enterSection(settings, section);
    const QVariant v = settings.value(existingSpelling(settings.childKeys(), key));
    if (!v.isValid())
        return defaultValue;
    // An unquoted value with commas reads as a list; give back the text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    return v.toString();
}

bool Profile::setValue(const QString& section, const QString& key, const QString& value)
{
    return setValues(section, {{key, value}});
}

bool Profile::setValues(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    if (!isPlainName(section) || !std::all_of(values.begin(), values.end(),
                                              [](const auto& v) { return isPlainName(v.first); }))
        return false;
    QSettings settings(path(), QSettings::IniFormat);
    enterSection(settings, section);
    const QStringList keys = settings.childKeys();
    for (const auto& [key, value] : values)
        settings.setValue(existingSpelling(keys, key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace koral
