#include "data/upgrade.h"

#include "data/dictionary.h"

#include <cstdio>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Removes a file with the journal that belongs to it.
void removeWithJournal(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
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

void Upgrade::install()
{
    m_opener.setUpgrade([this](KeyedFile& file) { updateFile(file, {}, true); });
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
    report(UpgradeProgress::Started, 0, 0, {}, 0);
    struct Finish
    {
        Upgrade* u;
        ~Finish()
        {
            // Whatever is left under the work file's name goes; the probe
            // confirms that the folder takes a new file.
            KeyedFile probe(Dictionary::probeFile(), workFile());
            if (!QFileInfo::exists(probe.path()))
                probe.create();
            if (probe.open() == NoError) {
                probe.flush();
                probe.close();
            }
            removeWithJournal(probe.path());
            u->report(UpgradeProgress::Finished, 0, 0, {}, 0);
        }
    } finish{this};

    // A file that opens needs nothing.
    if (file.open(SharedReadWrite) == NoError) {
        file.close();
        return;
    }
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
    removeWithJournal(target.path());

    KeyedFile source(oldDecl, QStringLiteral("NETFILES"));
    m_opener.openAndCheck(source, false);
    const qint64 total = source.records();
    m_opener.openAndCheck(target, false);
    source.setPhysical();
    target.stream();
    report(UpgradeProgress::Opened, fromVersion, toVersion, lowerName, 0);

    // Fields and memos of the same name are carried over.
    std::vector<std::pair<int, int>> fields;
    for (size_t f = 0; f < newDecl.fields.size(); ++f)
        if (int o = oldDecl.fieldIndex(QLatin1String(newDecl.fields[f].name)); o >= 0)
            fields.emplace_back(o, int(f));
    std::vector<std::pair<int, int>> memos;
    for (size_t m = 0; m < newDecl.memos.size(); ++m)
        if (int o = oldDecl.memoIndex(QLatin1String(newDecl.memos[m].name)); o >= 0)
            memos.emplace_back(o, int(m));

    qint64 copied = 0;
    int shown = -1;
    int rc = NoError;
    bool appendFailed = false;
    // Records are read in batches and appended afterwards: a write between
    // two reads would make every read a query of its own.
    constexpr int Batch = 2048;
    std::vector<RecordBuffer> batch(Batch, RecordBuffer(newDecl));
    while (rc == NoError && !appendFailed) {
        int n = 0;
        while (n < Batch && (rc = source.next()) == NoError) {
            const RecordBuffer& in = source.buffer();
            RecordBuffer& out = batch[size_t(n++)];
            out.clear();
            for (auto [o, f] : fields)
                out.setFieldValue(f, in.fieldValue(o));
            for (auto [o, m] : memos)
                out.setMemo(m, in.memo(o));
        }
        for (int i = 0; i < n; ++i) {
            target.buffer() = batch[size_t(i)];
            if (target.append() != NoError) {
                appendFailed = true;
                break;
            }
            ++copied;
            const int percent = total > 0 ? int(copied * 100 / total) : 100;
            if (percent != shown) {
                shown = percent;
                report(UpgradeProgress::Copying, fromVersion, toVersion, lowerName, percent);
            }
        }
    }
    bool complete = !appendFailed && rc == RecordNotAvailable && copied == source.records();
    if (complete)
        complete = target.flush() == NoError;
    if (complete) {
        // The keys are built in the work file, before it replaces the old
        // one, so that the file under the old name is complete at every
        // moment.
        report(UpgradeProgress::BuildingKeys, fromVersion, toVersion,
               QStringLiteral("Building key(s)..."), shown < 0 ? 100 : shown);
        complete = target.build() == NoError && target.records() == copied;
    }
    const QString sourcePath = source.path();
    const QString targetPath = target.path();
    source.close();
    target.close();
    report(UpgradeProgress::Closed, fromVersion, toVersion, lowerName, 100);
    if (!complete) {
        removeWithJournal(targetPath);
        return false;
    }
    // The old file was read to its end, so no journal of it is left; a
    // journal beside it now would belong to it and must not meet the new
    // file.
    if (QFileInfo::exists(sourcePath + QStringLiteral("-journal")) ||
        QFileInfo::exists(targetPath + QStringLiteral("-journal"))) {
        removeWithJournal(targetPath);
        return false;
    }
    if (std::rename(QFile::encodeName(targetPath).constData(),
                    QFile::encodeName(sourcePath).constData()) != 0) {
        removeWithJournal(targetPath);
        return false;
    }
    syncFolder(QFileInfo(sourcePath).absolutePath());
    return true;
}

} // namespace koral
