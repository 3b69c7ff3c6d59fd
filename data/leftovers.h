#pragma once
// What a piece of work leaves beside the data files when it is cut off (a
// process killed, a disk full): the file a station was making under its own
// name, a copy under its working name and that copy's journal. Such a file
// is never a data file: each is known by its name and removed by the next
// run of the same work, or at the next start once it is old enough that no
// station can still be making it.

#include <QString>
#include <QStringList>

namespace koral {

class Leftovers
{
public:
    // Longer than any file takes to be made: a file of that name unchanged
    // for so long belongs to a process that ended.
    static constexpr int StaleAfterSeconds = 600;

    // The files left under the name a copy to target is made under
    // ("<target>.copying" and its journal).
    static void removeCopying(const QString& target);
    // The files left in the folder of path by stations making it
    // ("<path>.creating.<pid>-<n>" and their journals) that have not changed
    // for StaleAfterSeconds.
    static void removeStaleCreating(const QString& path);
    // At start: the stale leftovers of making each of the data files in the
    // data folder.
    static void removeAtStart(const QStringList& labels);
};

} // namespace koral
