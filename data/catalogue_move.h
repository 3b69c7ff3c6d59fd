#pragma once
// Moving a whole catalogue between a data folder and a database server: every
// data file of the dictionary that is there, and the version file, record for
// record with their rows and change counters. All or nothing: the copies are
// made under names of their own and take their places together at the end;
// a target that already holds a catalogue file is refused, so that nothing
// is ever replaced.

#include <atomic>
#include <functional>
#include <QString>

namespace koral {

class CatalogueMove
{
public:
    // The file being copied and how far the whole copy has come (0 to 100).
    using Progress = std::function<void(const QString& file, int percent)>;

    // What a copy gives when *stop was set while it ran: the target is left
    // as it was before.
    static constexpr int Stopped = -1;

    // "Copy this catalogue to a server": the files of folder to the server
    // that the store is set to. NoError, or the code with *why. stop, when
    // given, is watched between records by the thread that copies.
    static int toServer(const QString& folder, const Progress& progress, QString* why,
                        const std::atomic<bool>* stop = nullptr);
    // "Copy the server's catalogue to a folder": the files on the server to
    // ordinary files of folder.
    static int toFolder(const QString& folder, const Progress& progress, QString* why,
                        const std::atomic<bool>* stop = nullptr);
};

} // namespace koral
