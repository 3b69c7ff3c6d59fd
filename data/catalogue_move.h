#pragma once
// Moving a whole catalogue between a data folder and a database server: every
// data file of the dictionary that is there, and the version file, record for
// record with their rows and change counters. All or nothing: the copies are
// made under names of their own and take their places together at the end;
// a target that already holds a catalogue file is refused, so that nothing
// is ever replaced.

#include "data/error_codes.h"

#include <atomic>
#include <functional>
#include <QString>

namespace koral {

class CatalogueMove
{
public:
    // The file being copied and how far the whole copy has come (0 to 100).
    using Progress = std::function<void(const QString& file, int percent)>;

    // What a copy gives: copied (NoError), the error code that ended it, or
    // stopped, when *stop was set while it ran (the target is then left as
    // it was before). A stop is no error code of the files.
    class Result
    {
    public:
        Result(ErrorCode code) : m_code(code) {}
        static Result stopped()
        {
            Result r(NoError);
            r.m_stopped = true;
            return r;
        }
        bool isStopped() const { return m_stopped; }
        ErrorCode code() const { return m_code; }
        bool operator==(const Result&) const = default;

    private:
        ErrorCode m_code;
        bool m_stopped = false;
    };

    // "Copy this catalogue to a server": the files of folder to the server
    // that the store is set to. NoError, or the code with *why. stop, when
    // given, is watched between records by the thread that copies.
    static Result toServer(const QString& folder, const Progress& progress, QString* why,
                           const std::atomic<bool>* stop = nullptr);
    // "Copy the server's catalogue to a folder": the files on the server to
    // ordinary files of folder.
    static Result toFolder(const QString& folder, const Progress& progress, QString* why,
                           const std::atomic<bool>* stop = nullptr);
};

} // namespace koral
