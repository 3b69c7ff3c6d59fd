#include "data/store/store.h"

#include <mutex>
#include <QDir>
#include <QFileInfo>
#include <set>

namespace koral {

namespace {

// Files in which this process met damage, until their repair.
std::mutex g_damageMutex;
std::set<QString> g_damaged;

FileStore::ConversionProgress g_conversionProgress;

} // namespace

QString dataFolderPath(const QString& name)
{
    QString file = name;
    if (QFileInfo(name).suffix().isEmpty())
        file += QStringLiteral(".sqlite");
    return QFileInfo(file).isAbsolute() ? QDir::cleanPath(file)
                                        : QDir::current().absoluteFilePath(file);
}

FileStore::FileStore(FileState& file) : m_file(file), m_form(*file.decl) {}

FileStore::~FileStore() = default;

StoreTransaction::~StoreTransaction() = default;

ErrorCode FileStore::fail(ErrorCode code, const QString& text)
{
    m_file.error = code;
    m_file.errorText = text;
    m_file.driverCode = 0;
    if (code == KeysMustBeRebuilt) {
        std::lock_guard lock(g_damageMutex);
        g_damaged.insert(path());
    }
    return code;
}

ErrorCode FileStore::writable(const RecordBuffer& record, const std::vector<int>* fields)
{
    if (m_form.needsMissingKey(record, fields))
        return fail(FileSystemError, QStringLiteral("the key for access details is missing"));
    return NoError;
}

bool FileStore::damageNoted(const QString& path)
{
    std::lock_guard lock(g_damageMutex);
    return g_damaged.count(path) > 0;
}

void FileStore::noteDamage(const QString& path)
{
    std::lock_guard lock(g_damageMutex);
    g_damaged.insert(path);
}

void FileStore::clearDamageNote(const QString& path)
{
    std::lock_guard lock(g_damageMutex);
    g_damaged.erase(path);
}

void FileStore::setConversionProgress(ConversionProgress progress)
{
    g_conversionProgress = std::move(progress);
}

void FileStore::reportConversion(const KeyConversionProgress& progress)
{
    if (g_conversionProgress)
        g_conversionProgress(progress);
}

} // namespace koral
