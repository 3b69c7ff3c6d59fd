#include "data/upgrade.h"

#include "data/server_store.h"

#include "data/sql_name.h"

#include "data/dictionary.h"
#include "data/key_collation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <unistd.h>

namespace koral {

namespace {

struct VersionEntry
{
    const char* label;
    int version;
};

// The labels the upgrade knows, with the layout version this release writes.
constexpr VersionEntry currentVersions[] = {
    {"BROWSERS", 1}, {"EMAIL", 1}, {"EMCATEG", 1}, {"KEYTERMS", 1}, {"MAILAPP", 1},  {"NETADDR", 1},
    {"NETFILES", 2}, {"NOTES", 1}, {"VIEWERS", 1}, {"WEBPAGES", 1}, {"WEBTYPES", 1},
};

// The conversions this release knows: from version 1 of NETFILES.
bool hasConversion(const QString& label, int fromVersion)
{
    return label == u"NETFILES" && fromVersion == 1;
}

QString workFile()
{
    return QString::fromLatin1(Upgrade::WorkFile);
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The version file's record of label (name blank unless given); the file is
// open. True when found, the buffer then holds it.
bool findVersion(KeyedFile& versions, const QString& label, const QString& name)
{
    versions.buffer().clear();
    versions.buffer().setText(0, label);
    versions.buffer().setText(1, name);
    return versions.get(QStringLiteral("KEYFILELABELNAME")) == NoError;
}

} // namespace

Upgrade::Upgrade(CountedOpen& opener) : m_opener(opener), m_messages(opener.messages()) {}

// Holds the upgrade lock for as long as it lives.
class Upgrade::Hold
{
public:
    explicit Hold(Upgrade& u) : m_u(u) { m_u.lock(); }
    ~Hold() { m_u.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Upgrade& m_u;
};

void Upgrade::lock()
{
    if (m_lockDepth++ > 0)
        return;
    if (ServerStore::active()) {
        // The catalogue's stations share one lock on the server.
        bool waited = false;
        m_serverLock = ServerStore::lockUpgrades([&] {
            waited = true;
            report(UpgradeProgress::Waiting, 0, 0,
                   QStringLiteral("Waiting for the upgrade of another station..."), 0);
        });
        if (waited)
            report(UpgradeProgress::Closed, 0, 0, {}, 0);
        return;
    }
    const QByteArray path = QFile::encodeName(KeyedFile::pathFor(QLatin1String(LockFile)));
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lockFd < 0)
        return; // a folder that takes no file: the upgrade fails on its own there
    bool waited = false;
    for (;;) {
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(m_lockFd, F_OFD_SETLK, &whole) == 0)
            break;
        if (errno != EAGAIN && errno != EACCES)
            break; // a file system without locks: nothing to wait for
        report(UpgradeProgress::Waiting, 0, 0,
               QStringLiteral("Waiting for the upgrade of another station..."), 0);
        waited = true;
        QThread::msleep(50);
    }
    if (waited)
        report(UpgradeProgress::Closed, 0, 0, {}, 0);
}

void Upgrade::unlock()
{
    if (--m_lockDepth > 0)
        return;
    if (m_serverLock)
        ServerStore::unlockUpgrades(m_serverLock);
    m_serverLock = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
    m_lockFd = -1;
}

void Upgrade::install()
{
    m_opener.setUpgrade([this](KeyedFile& file) {
        Hold hold(*this);
        updateFileLocked(file, {}, true);
        // A file that is still missing is made here, under the same lock:
        // another station starting at the same moment then finds it complete,
        // never missing with its version already recorded.
        if (!file.exists())
            file.create();
    });
}

int Upgrade::currentVersion(const QString& label)
{
    for (const VersionEntry& e : currentVersions)
        if (label.compare(QLatin1String(e.label), Qt::CaseInsensitive) == 0)
            return e.version;
    return 0;
}

int Upgrade::recordedVersion(const QString& label)
{
    KeyedFile versions(Dictionary::versionFile());
    if (versions.open() != NoError)
        return -1;
    const int v = findVersion(versions, label.toUpper(), {}) ? versions.buffer().longValue(2) : -1;
    versions.close();
    return v;
}

QString Upgrade::versionText(int version)
{
    return QStringLiteral("%1").arg(version, 4, 10, QLatin1Char('0'));
}

void Upgrade::report(UpgradeProgress::Stage stage, int from, int to, const QString& text,
                     int percent)
{
    if (m_progress)
        m_progress({stage, from, to, text, percent});
}

void Upgrade::upgradeError(const QString& text)
{
    MessageRequest request;
    request.caption = QStringLiteral("Upgrade Error");
    request.text = text;
    request.icon = MessageIcon::Information;
    m_messages.presenter().present(request);
}

void Upgrade::updateFile(KeyedFile& file, const QString& nameArgument, bool flag)
{
    Hold hold(*this);
    updateFileLocked(file, nameArgument, flag);
}

void Upgrade::updateFileLocked(KeyedFile& file, const QString& nameArgument, bool flag)
{
    report(UpgradeProgress::Started, 0, 0, {}, 0);
    struct Finish
    {
        Upgrade* u;
        ~Finish()
        {
            // Whatever is left under the work file's name goes; the probe
            // confirms that the folder takes a new file.
            KeyedFile probe(Dictionary::probeFile(), workFile());
            if (!probe.exists())
                probe.create();
            if (probe.open() == NoError) {
                probe.flush();
                probe.close();
            }
            probe.store().discard();
            u->report(UpgradeProgress::Finished, 0, 0, {}, 0);
        }
    } finish{this};

    // A file that opens needs nothing.
    if (file.open(SharedReadWrite) == NoError) {
        file.close();
        return;
    }
    const ErrorCode openError = file.errorCode();
    file.close();

    const QString argument = flag ? QString() : nameArgument;
    QString name = file.name().trimmed().toUpper();
    bool fromArgument = false;
    if (name.isEmpty()) {
        name = argument.trimmed().toUpper();
        fromArgument = true;
    }
    if (name.isEmpty())
        return;
    const QString lowerName = name.toLower().left(100);

    const int current = currentVersion(name);
    const QString label = current ? name : QString();
    if (label.isEmpty()) {
        // A file that carries no layout version (the files that only the
        // integrity rules open) has nothing to upgrade; the counted open
        // creates it when it is missing. There is no failure to report.
        return;
    }

    int stored = 0;
    {
        KeyedFile versions(Dictionary::versionFile());
        m_opener.openAndCheck(versions, false);
        if (findVersion(versions, label, fromArgument ? name : QString())) {
            stored = versions.buffer().longValue(2);
        } else {
            // The record states the version the data on disk has. Where a
            // conversion is still to run, that is the older version: were
            // the current one written now, a conversion cut off by a crash
            // would never run again and the file would no longer open.
            versions.buffer().clear();
            versions.buffer().setText(0, label);
            versions.buffer().setText(1, fromArgument ? name : QString());
            versions.buffer().setLong(2, hasConversion(label, 1) ? 1 : current);
            versions.add();
        }
        versions.close();
    }
    if (stored == current) {
        // A file of the current version that holds what its layout does not
        // (an object another program added) is no matter of versions: the
        // counted open refuses it with its own message, the only one shown.
        if (openError == LayoutDiffers)
            return;
        upgradeError(QStringLiteral("It is not posible to upgrade the file: ") + name +
                     QStringLiteral(".|There is no valid information of version."));
        return;
    }
    if (stored == 0 && current == 2)
        stored = 1;
    if (!hasConversion(label, stored))
        return;
    if (!convertNetFiles(lowerName, stored, current))
        return;

    KeyedFile versions(Dictionary::versionFile());
    m_opener.openAndCheck(versions, false);
    if (!findVersion(versions, label, fromArgument ? name : QString())) {
        upgradeError(
            QStringLiteral("It was not posible to write the upgrade-version to the version file."));
    } else {
        versions.buffer().setLong(2, current);
        versions.put();
    }
    versions.close();
}

bool Upgrade::convertNetFiles(const QString& lowerName, int fromVersion, int toVersion)
{
    const FileDecl& oldDecl = *Dictionary::upgradeLayout(QStringLiteral("V1_NET1"));
    const FileDecl& newDecl = *Dictionary::upgradeLayout(QStringLiteral("V2_NET1"));

    // A work file left by an interrupted run is never continued: the old file
    // is still complete (it is replaced only by the final rename), so the
    // copy starts afresh.
    KeyedFile target(newDecl, workFile());
    target.store().discard();

    KeyedFile source(oldDecl, QStringLiteral("NETFILES"));
    m_opener.openAndCheck(source, false);
    const qint64 total = source.records();
    m_opener.openAndCheck(target, false);
    source.close();
    target.close();
    report(UpgradeProgress::Opened, fromVersion, toVersion, lowerName, 0);

    // Every field and memo of the new layout takes the old one of the same
    // name; each record keeps its place in the physical order.
    QStringList columns{QStringLiteral("\"_id\"")};
    for (const FieldDecl& f : newDecl.fields)
        if (oldDecl.fieldIndex(QLatin1String(f.name)) >= 0)
            columns << quoted(f.name);
    for (const MemoDecl& m : newDecl.memos)
        if (oldDecl.memoIndex(QLatin1String(m.name)) >= 0)
            columns << quoted(m.name);
    // The folded key texts come along where both layouts hold them; the
    // others are filled before the keys are built.
    const QStringList oldKeyColumns = keyColumns(oldDecl);
    bool refill = false;
    for (const QString& k : keyColumns(newDecl)) {
        if (oldKeyColumns.contains(k))
            columns << quoted(k);
        else
            refill = true;
    }
    if (source.store().replacesInTransaction()) {
        report(UpgradeProgress::Copying, fromVersion, toVersion, lowerName, 0);
        const bool done = convertOnServer(source, target, columns, refill, total, [&] {
            report(UpgradeProgress::Copying, fromVersion, toVersion, lowerName, 100);
            report(UpgradeProgress::BuildingKeys, fromVersion, toVersion,
                   QStringLiteral("Building key(s)..."), 100);
        });
        report(UpgradeProgress::Closed, fromVersion, toVersion, lowerName, 100);
        return done;
    }
    const qint64 copied =
        target.store().copyAllFrom(source.store(), columns, total, [&](int percent) {
            report(UpgradeProgress::Copying, fromVersion, toVersion, lowerName, percent);
        });
    bool complete = copied == total;
    if (complete) {
        // The keys are built in the work file, before it replaces the old
        // one, so that the file under the old name is complete at every
        // moment.
        report(UpgradeProgress::BuildingKeys, fromVersion, toVersion,
               QStringLiteral("Building key(s)..."), 100);
        const ErrorCode rc = target.open();
        complete = (rc == NoError || rc == KeysMustBeRebuilt) &&
                   (!refill || target.refillKeyColumns() == NoError) && target.build() == NoError &&
                   target.records() == copied;
    }
    const QString sourcePath = source.path();
    const QString targetPath = target.path();
    source.close();
    target.close();
    report(UpgradeProgress::Closed, fromVersion, toVersion, lowerName, 100);
    if (!complete) {
        target.store().discard();
        return false;
    }
    // The old file was read to its end, so no journal of it is left; a
    // journal beside it now would belong to it and must not meet the new
    // file.
    if (QFileInfo::exists(sourcePath + QStringLiteral("-journal")) ||
        QFileInfo::exists(targetPath + QStringLiteral("-journal"))) {
        target.store().discard();
        return false;
    }
    if (std::rename(QFile::encodeName(targetPath).constData(),
                    QFile::encodeName(sourcePath).constData()) != 0) {
        target.store().discard();
        return false;
    }
    syncFolder(QFileInfo(sourcePath).absolutePath());
    return true;
}

// On the server the whole conversion is one server transaction: the copy,
// the keys, and the new file taking the old one's place. Cut off anywhere,
// it leaves the old file as it was.
bool Upgrade::convertOnServer(KeyedFile& source, KeyedFile& target, const QStringList& columns,
                              bool refill, qint64 total, const std::function<void()>& copied)
{
    m_opener.openAndCheck(source, false);
    m_opener.openAndCheck(target, false);
    bool done = false;
    {
        Transaction tx;
        done = tx.logout(2, {&source, &target}) == NoError &&
               target.copyRecordsFrom(source, columns) == NoError && (copied(), true) &&
               (!refill || target.refillKeyColumns() == NoError) && target.build() == NoError &&
               target.records() == total && target.replaceFile(source) == NoError &&
               tx.commit() == NoError;
    }
    source.close();
    target.close();
    if (!done) {
        KeyedFile leftover(target.decl(), workFile());
        leftover.removeFile();
    }
    return done;
}

} // namespace koral
