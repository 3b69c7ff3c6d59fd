#include "engine/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace koral {

namespace {

ProgramRunner* g_runner = nullptr;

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

void Launcher::setRunner(ProgramRunner* runner)
{
    g_runner = runner;
}

ProgramRunner& Launcher::runner()
{
    static ProcessRunner real;
    return g_runner ? *g_runner : real;
}

void Launcher::runFixed(const QString& commandLine)
{
    QStringList parts = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    const QString program = parts.takeFirst();
    start(program, parts, {});
}

void Launcher::runProgram(const QString& programField)
{
    start(programField.trimmed(), {}, {});
}

void Launcher::runWithArgument(const QString& programField, const QString& argumentField)
{
    const QString argument = argumentField.trimmed().left(MaxArgumentLength);
    start(programField.trimmed(), argument.isEmpty() ? QStringList{} : QStringList{argument}, {});
}

void Launcher::runInItsFolder(const QString& programField)
{
    const QString program = programField.trimmed();
    start(program, {}, folderOf(program));
}

void Launcher::runIn(const QString& program, const QString& workingDirectory)
{
    start(program.trimmed(), {}, workingDirectory);
}

QString Launcher::folderOf(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (hasFolderPart(program))
        return QFileInfo(program).absolutePath();
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).absolutePath();
}

void Launcher::start(const QString& program, const QStringList& arguments,
                     const QString& workingDirectory)
{
    if (program.isEmpty())
        return;
    // A relative path names a program under the current folder. With another
    // working directory the started process would look for it there instead,
    // so it is made absolute first.
    QString resolved = program;
    if (!workingDirectory.isEmpty() && hasFolderPart(program) && QFileInfo(program).isRelative())
        resolved = QFileInfo(program).absoluteFilePath();
    runner().startDetached(resolved, arguments, workingDirectory);
}

} // namespace koral
