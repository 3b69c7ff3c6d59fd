#include "engine/launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace koral {

namespace {

ProgramRunner* g_runner = nullptr;
Launcher::NotStartedListener g_notStarted;

bool hasFolderPart(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return true;
#ifdef Q_OS_WIN
    return program.contains(QLatin1Char('\\')) || program.contains(QLatin1Char(':'));
#else
    return false;
#endif
}

} // namespace

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

void Launcher::setNotStartedListener(NotStartedListener listener)
{
    g_notStarted = std::move(listener);
}

void Launcher::setRunner(ProgramRunner* runner)
{
    g_runner = runner;
}

ProgramRunner& Launcher::runner()
{
    static ProcessRunner real;
    return g_runner ? *g_runner : real;
}

QString Launcher::fixedProgram(const QString& commandLine)
{
    return commandLine.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

bool Launcher::runFixed(const QString& commandLine)
{
    QStringList parts = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return start(program, parts, {});
}

bool Launcher::runProgram(const QString& programField)
{
    return start(programField.trimmed(), {}, {});
}

bool Launcher::runWithArgument(const QString& programField, const QString& argumentField)
{
    const QString argument = argumentField.trimmed().left(MaxArgumentLength);
    return start(programField.trimmed(), argument.isEmpty() ? QStringList{} : QStringList{argument},
                 {});
}

bool Launcher::runInItsFolder(const QString& programField)
{
    const QString program = programField.trimmed();
    return start(program, {}, folderOf(program));
}

bool Launcher::runIn(const QString& program, const QString& workingDirectory)
{
    return start(program.trimmed(), {}, workingDirectory);
}

QString Launcher::find(const QString& program)
{
    if (program.isEmpty() || hasFolderPart(program))
        return {};
    // As programs are usually found: beside this program, in the current
    // (data) folder, then on the search path.
    const QStringList first{QCoreApplication::applicationDirPath(), QDir::currentPath()};
    QString found = QStandardPaths::findExecutable(program, first);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

QString Launcher::folderOf(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (hasFolderPart(program))
        return QFileInfo(program).absolutePath();
    const QString found = find(program);
    return found.isEmpty() ? QString() : QFileInfo(found).absolutePath();
}

bool Launcher::start(const QString& program, const QStringList& arguments,
                     const QString& workingDirectory)
{
    if (program.isEmpty())
        return false;
    QString resolved = program;
    if (!hasFolderPart(program)) {
        // A bare name is started by the full name it was found under; one not
        // found anywhere is left to the platform, which refuses it.
        if (const QString found = find(program); !found.isEmpty())
            resolved = found;
    } else if (!workingDirectory.isEmpty() && QFileInfo(program).isRelative()) {
        // A relative path names a program under the current folder. With another
        // working directory the started process would look for it there instead,
        // so it is made absolute first.
        resolved = QFileInfo(program).absoluteFilePath();
    }
    const bool started = runner().startDetached(resolved, arguments, workingDirectory);
    if (!started && g_notStarted)
        g_notStarted(program);
    return started;
}

} // namespace koral
