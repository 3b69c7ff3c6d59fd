#pragma once
// Starting companion programs, browsers, viewers and mail applications.
//
// No shell ever sees a command line: the program and each of its arguments are
// handed over as separate items, so a URL or file name from a record reaches the
// program exactly as stored and can never run a command of its own. The
// process's current folder (the data folder) is never changed by a launch; a
// program that is to run in its own folder gets that folder as its working
// directory. Nothing waits for a started program; one that cannot be started
// brings up no message (the frame names it in its status bar).

#include <functional>
#include <QString>
#include <QStringList>

namespace koral {

class ProgramRunner
{
public:
    virtual ~ProgramRunner() = default;
    // Starts the program without waiting; an empty working directory keeps the
    // process's own. Returns whether it started (callers of the launcher never look).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory) = 0;
};

// The real runner: QProcess::startDetached, which executes the program directly.
class ProcessRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override;
};

class Launcher
{
public:
    // Longest argument taken from a record (the width of a URL field).
    static constexpr int MaxArgumentLength = 1000;

    // Tests put a recording runner in place; nullptr restores the real one.
    static void setRunner(ProgramRunner* runner);
    static ProgramRunner& runner();

    // Told the program (as asked for) of every run that did not start, so
    // that the frame can say so without a message box. Empty: nobody is told.
    using NotStartedListener = std::function<void(const QString& program)>;
    static void setNotStartedListener(NotStartedListener listener);

    // Each run returns whether the program started. A bare program name is
    // looked for in this program's own folder, then in the current (data)
    // folder, then on the search path, and started by the name found.

    // A fixed slot: "browser.exe file:///c:/extractor.htm" is split on blanks into
    // the program and its arguments.
    static bool runFixed(const QString& commandLine);
    // The program a fixed slot names: its first blank-separated word.
    static QString fixedProgram(const QString& commandLine);
    // A program-path field alone, trimmed; never split, so a path may hold blanks.
    static bool runProgram(const QString& programField);
    // A program-path field and an argument field, each trimmed, passed as two items;
    // an empty argument field passes no argument at all.
    static bool runWithArgument(const QString& programField, const QString& argumentField);
    // A program-path field started with its own folder as working directory.
    static bool runInItsFolder(const QString& programField);
    // A program started with the given folder as working directory.
    static bool runIn(const QString& program, const QString& workingDirectory);

    // The full name under which a bare program name is found; empty when it is
    // found nowhere or is not a bare name.
    static QString find(const QString& program);
    // The folder a program runs in when started "in its folder": the folder of the
    // program file, or of the program found for a bare name; empty when there is none.
    static QString folderOf(const QString& program);

private:
    static bool start(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory);
};

} // namespace koral
