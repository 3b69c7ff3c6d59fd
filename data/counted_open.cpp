#include "data/counted_open.h"

#include "data/key_collation.h"
#include "data/search_index.h"
#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_search_index.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <unistd.h>

namespace koral {

CountedOpen::CountedOpen(StandardMessages& messages) : m_messages(messages)
{
    m_messages.addHaltHook([this] { closeAll(); });
}

CountedOpen::~CountedOpen() = default;

ErrorState CountedOpen::errorOf(const KeyedFile& file) const
{
    ErrorState e(file.errorCode(), file.errorText());
    if (e.code == FileSystemError) {
        e.driverText = file.errorText();
        e.driverCode = file.driverCode();
    }
    return e;
}

int CountedOpen::usage(const QString& label) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_usage.find(label.toUpper());
    return it == m_usage.end() ? 0 : it->second;
}

int CountedOpen::openHandle(KeyedFile& file)
{
    const int rc = file.open(SharedReadWrite);
    // A store that keeps its keys whole itself has nothing to probe.
    if (rc != NoError || file.store().keepsKeysWhole())
        return rc;
    // The keys are probed once for each state of the file: until something
    // changes it, a file found intact in this process is not probed again.
    const QString path = file.path();
    const QString state = file.store().stateMark();
    auto it = m_keysChecked.find(path);
    if (!state.isEmpty() && it != m_keysChecked.end() && it->second == state)
        return NoError;
    // On the file's own connection, which has read the schema already. A
    // probe that another station's lock kept from reading found nothing.
    bool locked = false;
    if (!file.store().keysIntact(false, nullptr, &locked)) {
        if (locked) {
            file.close();
            return FileLocked;
        }
        return KeysMustBeRebuilt;
    }
    m_keysChecked[path] = state;
    return NoError;
}

void CountedOpen::open(KeyedFile& file)
{
    openCounted(file, nullptr);
}

bool CountedOpen::openUnlessLocked(KeyedFile& file, ErrorState* locked)
{
    return openCounted(file, locked);
}

bool CountedOpen::openCounted(KeyedFile& file, ErrorState* locked)
{
    std::lock_guard lock(m_mutex);
    const QString label = QString::fromLatin1(file.decl().label).toUpper();
    if (m_handleUsers[&file] == 0 && !file.isOpen()) {
        m_lockedGivesUp = locked;
        const auto reset = qScopeGuard([this] { m_lockedGivesUp = nullptr; });
        if (m_usage[label] == 0) {
            openAndCheck(file);
        } else if (file.open(SharedReadWrite) != NoError) {
            // Another window holds the file and has checked it; this handle
            // only needs its own connection, and repairs where it cannot.
            file.close();
            openAndCheck(file);
        }
        if (!file.isOpen()) {
            m_handleUsers.erase(&file);
            return false;
        }
    }
    ++m_handleUsers[&file];
    ++m_usage[label];
    // Damage that a read or write met since the file was opened is repaired
    // at its next use, whoever met it.
    if (KeyedFile::damageNoted(file.path()))
        repair(file);
    return true;
}

void CountedOpen::repair(KeyedFile& file)
{
    std::lock_guard lock(m_mutex);
    const QString name = file.name();
    const QString path = file.path();
    QString why;
    if (file.store().keepsKeysWhole()) {
        // Keys missing on the server (a batch of appends cut off): built
        // again once the user agrees.
        m_messages.show(2, name);
        ErrorState failed;
        if (rebuildKeys(file, &failed) != NoError)
            m_messages.show(3, name, {}, failed);
        KeyedFile::clearDamageNote(path);
        return;
    }
    if (!file.store().tableReadable(&why)) {
        // The records themselves do not read. Nothing is taken from the file
        // (its keys still hold copies of the key fields); the program ends.
        const ErrorState failed(InvalidFile, why);
        file.close();
        m_messages.show(30, name, {}, failed);
        m_messages.halt(QStringLiteral("Disk Error"));
    }
    m_messages.show(2, name); // No ends the program
    ErrorState failed;
    // A file with a word index refills it with its keys, which takes a while:
    // the progress window shows it.
    const bool indexed = searchSourceOf(file.decl()) != nullptr;
    if (indexed) {
        KeyedFile::reportConversion({KeyConversionProgress::Started, name, 0});
        KeyedFile::reportConversion({KeyConversionProgress::BuildingKeys, name, 0});
    }
    const int rebuilt = rebuild(file, &failed);
    if (indexed)
        KeyedFile::reportConversion({KeyConversionProgress::Finished, name, 100});
    if (rebuilt != NoError)
        m_messages.show(3, name, {}, failed);
}

int CountedOpen::rebuild(KeyedFile& file, ErrorState* failed)
{
    std::lock_guard lock(m_mutex);
    const QString path = file.path();
    bool replaced = false;
    const int rc = rebuildKeys(file, failed, &replaced);
    if (replaced) {
        // Other handles of this process still read the file that was
        // replaced: they start again on the rebuilt one.
        for (auto& [other, users] : m_handleUsers)
            if (other != &file && other->isOpen() && other->path() == path) {
                const int mode = other->openMode();
                other->close();
                other->open(mode);
            }
    }
    if (rc == NoError) {
        KeyedFile::clearDamageNote(path);
        m_keysChecked[path] = file.store().stateMark();
    }
    return rc;
}

void CountedOpen::close(KeyedFile& file)
{
    std::lock_guard lock(m_mutex);
    auto it = m_handleUsers.find(&file);
    if (it == m_handleUsers.end() || it->second == 0)
        return;
    const QString label = QString::fromLatin1(file.decl().label).toUpper();
    if (--m_usage[label] <= 0)
        m_usage.erase(label);
    if (--it->second == 0) {
        file.close();
        m_handleUsers.erase(it);
    }
}

void CountedOpen::closeAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& [file, users] : m_handleUsers)
        file->close();
    m_handleUsers.clear();
    m_usage.clear();
}

void CountedOpen::openAndCheck(KeyedFile& file, bool withUpgrade)
{
    const QString name = file.name();
    auto upgradeAndOpen = [&]() -> bool {
        if (!withUpgrade || !m_upgrade)
            return false;
        file.close();
        m_upgrade(file);
        return openHandle(file) == NoError;
    };

    int rc = openHandle(file);
    if (rc == FileLocked && m_lockedGivesUp) {
        // The caller has its own answer to a lock (an operation's message 34).
        *m_lockedGivesUp = errorOf(file);
        file.close();
        return;
    }
    if (rc == FileLocked) {
        file.send(QStringLiteral("Recover=%1").arg(m_lockedWaitSeconds));
        rc = openHandle(file);
    }
    // Still locked: another station is in the middle of a write, and may stay
    // there as long as it likes (a laptop asleep, a share that stalls). Its
    // lock is no damage: message 34 tells the user, and the open tries again.
    while (rc == FileLocked) {
        const ErrorState locked = errorOf(file);
        file.close();
        m_messages.show(34, name, QStringLiteral("Open"), locked);
        rc = openHandle(file);
    }
    switch (rc) {
    case NoError:
    case AlreadyOpen:
        return;
    case FileNotFound: {
        if (upgradeAndOpen())
            return;
        file.close();
        // Another station may have made the file meanwhile: a file found
        // there complete is as good as one made here.
        if (file.create() != NoError) {
            const ErrorState failed = errorOf(file);
            if (!file.exists() || openHandle(file) != NoError) {
                file.close();
                m_messages.show(4, name, {}, failed);
            }
            if (file.isOpen())
                return;
        }
        rc = openHandle(file);
        if (rc != NoError)
            m_messages.show(5, name, {}, errorOf(file));
        return;
    }
    case LayoutDiffers: {
        const ErrorState e = errorOf(file);
        if (upgradeAndOpen())
            return;
        m_messages.show(1, name, {}, file.errorCode() != NoError ? errorOf(file) : e);
        return;
    }
    case KeysMustBeRebuilt: {
        repair(file);
        rc = file.isOpen() ? NoError : openHandle(file);
        break;
    }
    default:
        break;
    }
    if (rc == NoError || rc == AlreadyOpen)
        return;
    const ErrorState failed = errorOf(file);
    if ((rc == InvalidFile || rc == FileSystemError) && upgradeAndOpen())
        return;
    file.close();
    m_messages.show(30, name, {}, failed);
    m_messages.halt(QStringLiteral("Disk Error"));
}

int CountedOpen::rebuildKeys(KeyedFile& file, ErrorState* error, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const int mode = file.openMode() ? file.openMode() : int(SharedReadWrite);
    if (!file.isOpen()) {
        const int rc = file.open(mode);
        if (rc != NoError && rc != KeysMustBeRebuilt) {
            if (error)
                *error = ErrorState(rc, file.errorText());
            return rc;
        }
    }
    // In place first: every index dropped and made again in one transaction,
    // so that a rebuild cut off leaves the keys as they were.
    int err = file.build();
    if (file.store().keepsKeysWhole()) {
        if (err != NoError && error)
            *error = ErrorState(err, file.errorText(), 0, file.errorText());
        return err;
    }
    if (err == NoError) {
        QString why;
        if (file.store().keysIntact(true, &why))
            return NoError;
        err = KeysMustBeRebuilt;
    }
    // A word index whose storage is gone cannot be refilled in place either.
    if (err != NoError && isSearchIndexDamage(file.driverCode(), file.errorText()))
        err = KeysMustBeRebuilt;
    if (err != KeysMustBeRebuilt) {
        if (error)
            *error = ErrorState(err, file.errorText(), 0, file.errorText());
        return err;
    }
    // Dropping an index reads its pages, which fails where they are damaged:
    // then the file is made anew from its records and replaces the old one.
    file.close();
    ErrorState e = file.store().rebuildFromRecords();
    if (e.code == NoError && replaced)
        *replaced = true;
    const int reopened = file.open(mode);
    if (e.code == NoError && reopened != NoError)
        e = ErrorState(reopened, file.errorText());
    if (error)
        *error = e;
    return e.code;
}

} // namespace koral
