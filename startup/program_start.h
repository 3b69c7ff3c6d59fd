#pragma once
// Start-up of both programs, beside their main(): the command line, the
// choice of store, the single start on a data folder, and the frame that
// runs on the window services.

#include "data/dictionary.h"
#include "engine/widgets/form_window.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

#ifndef KORAL_VERSION
#define KORAL_VERSION "0.0.0"
#endif

namespace koral {

class CountedOpen;
class FrameBase;
class InstanceSocket;
class WindowServices;

// The calendar lives above this layer: the program hands it in.
using DatePicker = FormWindow::DatePicker;
using ProcedureRegistration = std::function<void(WindowServices&)>;
// Makes the program's frame, once the application runs.
using FrameMaker = std::function<std::unique_ptr<FrameBase>()>;

// What the command line asks for: a data folder to start on, or an exit code
// to end with at once (after the help or the version).
struct CommandLine
{
    std::optional<int> exitCode;
    QString folder;
    QString server; // the catalogue's server, when given
    // Started by a browser for its extension (the arguments the browser
    // passed), or asked to install the host for the user's browsers.
    enum class BrowserHost
    {
        None,
        Serve,
        Install
    } browserHost = BrowserHost::None;
    QStringList callerArguments = {};
    // The item whose form the program opens once its frame shows (or the
    // running program on the folder opens).
    QString openItem = {};
};

// Reads the command line before any window system is needed, so that --help
// and --version answer without a display.
CommandLine readCommandLine(int argc, char** argv, Edition edition);

// Chooses where the catalogue lives: on the server that the command line or
// the profile names (full edition only; the viewer edition reads the files
// of its folder), else in the data folder. The reason why not when the
// connection string does not read, or holds a password: a password stays out
// of the profile and the command line (which other users see), in the user's
// password file that the server's client library reads by itself.
QString chooseStore(Edition edition, const CommandLine& commandLine);

// Runs a program: the command line, the data folder, the store, the single
// start, then the frame until it closes. The exit code.
// The browser extension's host (browser_host_start.cpp): no window, no
// single start, nothing on standard output but the answers.
int runBrowserHost(int argc, char** argv, Edition edition, const CommandLine& commandLine);

// The socket a program of the edition listens on for its data folder; empty
// where the user has no folder of their own for it (see SingleStart).
QString instanceName(Edition edition, const QString& folder);

// What the running program does for the requests of its socket: the frame
// comes forward, with the item form on an item when asked for one; lists of
// a file another process wrote read its records anew.
void answerInstanceRequests(InstanceSocket& socket, QWidget& frame, WindowServices& services,
                            CountedOpen& opener);

int runProgram(int argc, char** argv, Edition edition, const DatePicker& datePicker,
               const ProcedureRegistration& registerProcedures, const FrameMaker& makeFrame);

} // namespace koral
