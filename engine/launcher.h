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
//
// A data folder can be shared or handed over, so nothing in it is trusted to
// choose a program: a bare name is never looked for there (nor in the current
// folder), and a program that a record of the catalogue names runs only once
// the user has agreed to it on this machine.

#include <functional>
#include <QHash>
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

    // The question asked before a program that a catalogue names runs for
    // the first time from it; its buttons answer 1, 2 and 3.
    static constexpr const char* AskCaption = "Run a program of this catalogue?";
    static constexpr const char* AskButtons = "&Yes|&No|&Always for this program";
    enum AskAnswer
    {
        AnswerYes = 1, // this time, and from this data folder from now on
        AnswerNo = 2,
        AnswerAlways = 3, // from any catalogue
    };
    // Where the answers are kept: the user's profile, never the data folder.
    static constexpr const char* AllowedSection = "AllowedPrograms";
    static constexpr const char* AllowedInFolderSection = "AllowedProgramsInFolders";
    // The companion-programs folder: a setting of the section "Folders".
    static constexpr const char* CompanionKey = "CompanionPrograms";

    // Tests put a recording runner in place; nullptr restores the real one.
    static void setRunner(ProgramRunner* runner);
    static ProgramRunner& runner();

    // Told of every run that did not start, so that the frame can say so
    // without a message box: the program as asked for, and why when more is
    // known than that it did not start. Empty: nobody is told.
    using NotStartedListener = std::function<void(const QString& program, const QString& why)>;
    static void setNotStartedListener(NotStartedListener listener);

    // Each run returns whether the program started. A bare program name is
    // looked for in this program's own folder, then in the companion-programs
    // folder, then on the search path (its absolute folders only), and
    // started by the full name found; one found nowhere does not start.

    // A fixed slot: "topscan.exe " is run as the slot's command on this
    // computer (CompanionPrograms), split on blanks into program and arguments.
    static bool runFixed(const QString& commandLine);
    // The program a fixed slot names: its first blank-separated word.
    static QString fixedProgram(const QString& commandLine);

    // What a record's argument field holds.
    enum class Argument
    {
        Url,  // passed only with its scheme ("www.a.example" as "http://www.a.example")
        File, // a name that starts with "-" passed as "./-..."
    };
    // The launches a catalogue's records ask for. The program field is taken
    // whole (trimmed, never split, so a path may hold blanks) and runs only
    // once allowed (isAllowed, else the user is asked); an argument that holds
    // a control character is refused with a message.

    // A program-path field alone.
    static bool runProgram(const QString& programField);
    // A program-path field and an argument field, each trimmed, passed as two
    // items; an empty argument field passes no argument at all.
    static bool runWithArgument(const QString& programField, const QString& argumentField,
                                Argument kind);
    // A program-path field started with its own folder as working directory.
    static bool runInItsFolder(const QString& programField);

    // A program of the user's own settings, started with the given folder as
    // working directory (empty: the process's own).
    static bool runIn(const QString& program, const QString& workingDirectory);

    // Whether a program runs from the current data folder without asking: the
    // user answered Always for it, or Yes from this folder.
    static bool isAllowed(const QString& program);
    // Marks a program as the user's own (typed or picked here): it runs from
    // any catalogue without asking.
    static void allow(const QString& program);

    // The argument as a program receives it, or the reason it is refused
    // (`refusal` set, the result empty).
    static QString safeArgument(const QString& argumentField, Argument kind, QString* refusal);

    // The companion-programs folder: the profile's setting (an absolute
    // path), else "programs" under the user's data folder of this program.
    static QString companionFolder();
    // The full name under which a bare program name is found; empty when it is
    // found nowhere or is not a bare name.
    static QString find(const QString& program);
    // While one lives, find() looks for each name once on this thread and
    // gives the same answer again: for the many menu entries a frame builds
    // at once, which ask for the same desktop programs.
    class SameFinds
    {
    public:
        SameFinds();
        ~SameFinds();
        SameFinds(const SameFinds&) = delete;
        SameFinds& operator=(const SameFinds&) = delete;

    private:
        friend class Launcher;
        QHash<QString, QString> m_found;
        SameFinds* m_outer;
    };
    // The folder a program runs in when started "in its folder": the folder of the
    // program file, or of the program found for a bare name; empty when there is none.
    static QString folderOf(const QString& program);

private:
    // The full name a program is started by; empty for a bare name found nowhere.
    static QString resolve(const QString& program);
    static bool start(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory, bool fromCatalogue);
    static void notStarted(const QString& program, const QString& why = {});
};

} // namespace koral
