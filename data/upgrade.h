#pragma once
// The data-file upgrade: the version file "File.upg" records, per file, the
// layout version of its data on disk; a file of an older layout is converted
// record by record into a work file of the current layout, which then
// replaces the old file in one atomic rename. Called by the counted open for
// a file that is missing or does not open with its layout.

#include "data/counted_open.h"
#include "data/keyed_file.h"

#include <functional>
#include <QString>

struct pg_conn;

namespace koral {

struct UpgradeProgress
{
    enum Stage
    {
        Started,      // the upgrade looks at a file (busy cursor)
        Opened,       // a conversion begins: the process window opens
        Copying,      // percent changed
        BuildingKeys, // text is "Building key(s)..."
        Closed,       // the process window closes
        Finished,     // the upgrade is done (normal cursor)
        Waiting,      // another station's upgrade runs: this one waits (text says so)
    };
    Stage stage = Started;
    int fromVersion = 0;
    int toVersion = 0;
    QString text;    // the file's name in lower case, later "Building key(s)..."
    int percent = 0; // 0 to 100
};

class Upgrade
{
public:
    using Progress = std::function<void(const UpgradeProgress&)>;

    static constexpr const char* WorkFile = "FileUpg.$$$";
    // Upgrades in one data folder run one at a time, across processes and
    // stations: each holds a lock on this file for the whole of its work, the
    // work file and the version file included. The lock is an open file
    // description lock, which the system releases however its holder ends, so
    // a crashed upgrade leaves no stale lock behind. A station that finds it
    // held waits for it, then opens the file the other one converted.
    static constexpr const char* LockFile = "FileUpg.lck";

    explicit Upgrade(CountedOpen& opener);

    // Installs this upgrade as the counted open's upgrade hook.
    void install();
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The upgrade of one file. name is used where the file has no name of
    // its own; flag blanks the name argument (the counted open passes it).
    void updateFile(KeyedFile& file, const QString& name = {}, bool flag = true);

    // The current layout version of a file label; 0 for a label the upgrade
    // does not know.
    static int currentVersion(const QString& label);
    // The version recorded in the version file, -1 when it holds none.
    static int recordedVersion(const QString& label);
    // Formats a version as the process window shows it ("0002").
    static QString versionText(int version);

private:
    class Hold;
    void lock();
    void unlock();
    void updateFileLocked(KeyedFile& file, const QString& name, bool flag);
    bool convertNetFiles(const QString& lowerName, int fromVersion, int toVersion);
    void report(UpgradeProgress::Stage stage, int from, int to, const QString& text, int percent);
    void upgradeError(const QString& text);

    CountedOpen& m_opener;
    StandardMessages& m_messages;
    Progress m_progress;
    int m_lockFd = -1;
    pg_conn* m_serverLock = nullptr; // the lock of a catalogue on the server
    bool convertOnServer(KeyedFile& source, KeyedFile& target, const QStringList& columns,
                         bool refill, qint64 total, const std::function<void()>& copied);
    int m_lockDepth = 0;
};

} // namespace koral
