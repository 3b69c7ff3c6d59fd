#pragma once
// Start-up and process-wide state: the runtime check, the process-wide codes
// and the binding of every declared file. Start-up opens no data file; files
// are opened by the windows that need them.

#include "data/dictionary.h"

#include <QString>

namespace koral {

class Startup
{
public:
    // The libraries the program runs with are those it was built against
    // (Qt's major and minor version, SQLite's major version and at least the
    // build's version). Where not, the program ends at once with exit code 0
    // and shows nothing.
    static bool runtimeMatches();
    static bool runtimeMatches(const QString& qtRuntime, int sqliteRuntime);
    // The version of the SQLite library the program runs on ("3.40.1").
    static QString sqliteVersion();

    // Clears the process-wide codes and binds every file that the edition
    // declares. Returns false when the runtime does not match.
    static bool initialise(Edition edition);
    static Edition edition();
    static bool isBound(const QString& label);
};

} // namespace koral
