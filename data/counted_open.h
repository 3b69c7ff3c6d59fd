#pragma once
// Counted open and close of the data files, and open-and-check: the open that
// repairs what can be repaired on the way (a file left locked, a missing file,
// a file of an older layout, damaged keys) and ends the program with a
// standard message where nothing helps.

#include "data/keyed_file.h"
#include "data/standard_messages.h"

#include <functional>
#include <map>
#include <mutex>
#include <QString>

namespace koral {

class CountedOpen
{
public:
    explicit CountedOpen(StandardMessages& messages);
    ~CountedOpen();
    CountedOpen(const CountedOpen&) = delete;
    CountedOpen& operator=(const CountedOpen&) = delete;

    StandardMessages& messages() { return m_messages; }

    // Runs the data-file upgrade for a file that is missing or does not open
    // with its layout; the open is tried again afterwards.
    using UpgradeHook = std::function<void(KeyedFile& file)>;
    void setUpgrade(UpgradeHook hook) { m_upgrade = std::move(hook); }

    // Opens the file when nobody in the process holds it yet (with
    // open-and-check), else only opens this handle; in every case one more
    // user. Returns only when the file is open; ends the program otherwise.
    void open(KeyedFile& file);
    // The same, but a file that another station keeps locked past the usual
    // wait is left closed and uncounted: false, with the lock's error in
    // *locked (the caller cancels its operation with message 34).
    bool openUnlessLocked(KeyedFile& file, ErrorState* locked);
    // One user less; the handle closes with its last user.
    void close(KeyedFile& file);
    // Users of a file in the whole process, by label.
    int usage(const QString& label) const;

    // Opens the file read/write, deny none, repairing on the way. With
    // withUpgrade false (the upgrade's own files) no upgrade is tried.
    // Returns only when the file is open; ends the program otherwise.
    void openAndCheck(KeyedFile& file, bool withUpgrade = true);

    // Closes every handle the counted open holds (when the program ends).
    void closeAll();

    // How long an open waits once more for a file that another station keeps
    // locked past the usual wait, before message 34 (10 seconds; a test of
    // that message waits less).
    void setLockedWaitSeconds(int seconds) { m_lockedWaitSeconds = seconds; }

    // The repair path of a file in which a read or write met damage (46): a
    // table whose records do not all read is left untouched (message 30, the
    // program ends with "Disk Error"); damaged keys are rebuilt once the user
    // agrees (message 2; message 3 when the rebuild fails). Returns with the
    // file open and its keys sound; a caller then reads again from where it
    // was.
    void repair(KeyedFile& file);
    // Rebuilds the keys of a file whose records read (rebuildKeys), and starts
    // the process's other handles of it again on the rebuilt file. NoError or
    // the error of the rebuild (failed tells it).
    int rebuild(KeyedFile& file, ErrorState* failed = nullptr);

    // Rebuilds every key of the file through ordinary statements: in place,
    // every index dropped and made again in one transaction; where damaged
    // index pages cannot be dropped, in a copy made from the records that then
    // replaces the file in one rename (*replaced is set). A rebuild cut off or
    // failed leaves the file as it was. NoError or the error of the rebuild.
    static int rebuildKeys(KeyedFile& file, ErrorState* error = nullptr, bool* replaced = nullptr);

private:
    bool openCounted(KeyedFile& file, ErrorState* locked);
    int openHandle(KeyedFile& file);
    ErrorState errorOf(const KeyedFile& file) const;

    StandardMessages& m_messages;
    UpgradeHook m_upgrade;
    mutable std::recursive_mutex m_mutex;
    std::map<QString, int> m_usage;           // by label
    std::map<KeyedFile*, int> m_handleUsers;  // by handle
    std::map<QString, QString> m_keysChecked; // path: the file's state when found intact
    ErrorState* m_lockedGivesUp = nullptr;    // the open under way gives up when locked
    int m_lockedWaitSeconds = 10;
};

// Opens a file through the counted open for as long as it lives.
class CountedUse
{
public:
    CountedUse(CountedOpen& opener, KeyedFile& file) : m_opener(opener), m_file(&file)
    {
        opener.open(file);
    }
    // For a file the caller opened through the counted open already.
    struct Opened
    {
    };
    CountedUse(CountedOpen& opener, KeyedFile& file, Opened) : m_opener(opener), m_file(&file) {}
    ~CountedUse()
    {
        if (m_file)
            m_opener.close(*m_file);
    }
    CountedUse(CountedUse&& o) noexcept : m_opener(o.m_opener), m_file(o.m_file)
    {
        o.m_file = nullptr;
    }
    CountedUse(const CountedUse&) = delete;
    CountedUse& operator=(const CountedUse&) = delete;

private:
    CountedOpen& m_opener;
    KeyedFile* m_file;
};

} // namespace koral
