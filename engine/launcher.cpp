#include "engine/launcher.h"

#include "engine/ask.h"
#include "engine/companion_programs.h"
#include "engine/profile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace koral {

namespace {

ProgramRunner* g_runner = nullptr;
thread_local Launcher::SameFinds* g_sameFinds = nullptr;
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

// The search path's folders that name a folder by themselves: an empty or
// relative entry would mean the current (data) folder.
QStringList absoluteSearchPath()
{
    QStringList folders;
    const QChar separator = QDir::listSeparator();
    for (const QString& entry : qEnvironmentVariable("PATH").split(separator, Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry))
            folders << entry;
    return folders;
}

// A profile key for any text (paths hold the "/" a key may not).
QString keyOf(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString dataFolder()
{
    const QString canonical = QDir::current().canonicalPath();
    return canonical.isEmpty() ? QDir::currentPath() : canonical;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Asks whether the catalogue's program may run, and keeps an answer that
// holds beyond this run in the profile.
bool askToRun(const QString& program, const QStringList& arguments)
{
    QString text =
        QStringLiteral("This catalogue (%1) asks to run the program:|%2")
            .arg(QDir::toNativeSeparators(dataFolder()), QDir::toNativeSeparators(program));
    if (!arguments.isEmpty())
        text += QStringLiteral("|with: ") + arguments.join(QLatin1Char(' '));
    text += QStringLiteral("||Run it? (Always: from any catalogue, without asking again)");
    const int answer = ask::choice(QString::fromLatin1(Launcher::AskCaption), text,
                                   QString::fromLatin1(Launcher::AskButtons), MessageIcon::Warning,
                                   Launcher::AnswerNo);
    Profile& profile = Profile::application();
    switch (answer) {
    case Launcher::AnswerYes:
        profile.setValue(QLatin1String(Launcher::AllowedInFolderSection),
                         keyOf(dataFolder() + u'\n' + program),
                         dataFolder() + QStringLiteral(" | ") + program);
        return true;
    case Launcher::AnswerAlways:
        profile.setValue(QLatin1String(Launcher::AllowedSection), keyOf(program), program);
        return true;
    default:
        return false;
    }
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
    const CompanionCommand command = CompanionPrograms::commandFor(commandLine);
    if (command.program.isEmpty()) {
        if (!command.missing.isEmpty())
            notStarted(fixedProgram(commandLine), command.missing);
        return false;
    }
    return start(command.program, command.arguments, {}, false);
}

bool Launcher::runProgram(const QString& programField)
{
    return start(programField.trimmed(), {}, {}, true);
}

QString Launcher::safeArgument(const QString& argumentField, Argument kind, QString* refusal)
{
    const QString argument = argumentField.trimmed().left(MaxArgumentLength);
    if (hasControlCharacter(argument)) {
        if (refusal)
            *refusal = kind == Argument::Url
                           ? QStringLiteral("The address holds a line break or another control "
                                            "character, so no program was started for it.")
                           : QStringLiteral("The file name holds a line break or another control "
                                            "character, so no program was started for it.");
        return {};
    }
    if (argument.isEmpty())
        return argument;
    if (kind == Argument::Url) {
        // A URL is handed over with its scheme, so that it can never be read
        // as an option of the program.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        if (scheme.match(argument).hasMatch())
            return argument;
        if (QDir::isAbsolutePath(argument))
            return QUrl::fromLocalFile(argument).toString();
        return QStringLiteral("http://") + argument;
    }
    if (argument.startsWith(u'-'))
        return QStringLiteral("./") + argument;
    return argument;
}

bool Launcher::runWithArgument(const QString& programField, const QString& argumentField,
                               Argument kind)
{
    const QString program = programField.trimmed();
    if (program.isEmpty())
        return false;
    QString refusal;
    const QString argument = safeArgument(argumentField, kind, &refusal);
    if (!refusal.isEmpty()) {
        ask::message(QStringLiteral("Program not started"), refusal, MessageIcon::Warning);
        return false;
    }
    return start(program, argument.isEmpty() ? QStringList{} : QStringList{argument}, {}, true);
}

bool Launcher::runInItsFolder(const QString& programField)
{
    const QString program = programField.trimmed();
    return start(program, {}, folderOf(program), true);
}

bool Launcher::runIn(const QString& program, const QString& workingDirectory)
{
    return start(program.trimmed(), {}, workingDirectory, false);
}

bool Launcher::isAllowed(const QString& programName)
{
    const QString program = resolve(programName.trimmed());
    if (program.isEmpty())
        return false;
    const Profile& profile = Profile::application();
    return !profile.value(QLatin1String(AllowedSection), keyOf(program)).isEmpty() ||
           !profile
                .value(QLatin1String(AllowedInFolderSection), keyOf(dataFolder() + u'\n' + program))
                .isEmpty();
}

void Launcher::allow(const QString& program)
{
    if (const QString resolved = resolve(program.trimmed()); !resolved.isEmpty())
        Profile::application().setValue(QLatin1String(AllowedSection), keyOf(resolved), resolved);
}

QString Launcher::resolve(const QString& program)
{
    if (program.isEmpty())
        return {};
    // A bare name is started by the full name it was found under; one found
    // nowhere is not handed to the platform, whose own search could take it
    // from the current folder.
    if (!hasFolderPart(program))
        return find(program);
    // A relative path names a program under the current folder. With another
    // working directory the started process would look for it there instead,
    // so it is made absolute first.
    return QFileInfo(program).isRelative() ? QFileInfo(program).absoluteFilePath() : program;
}

QString Launcher::companionFolder()
{
    const QString setting = Profile::application()
                                .value(QStringLiteral("Folders"), QLatin1String(CompanionKey))
                                .trimmed();
    // A relative folder would be looked for under the current (data) folder.
    if (!setting.isEmpty() && QDir::isAbsolutePath(setting))
        return setting;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/koral/programs");
}

Launcher::SameFinds::SameFinds() : m_outer(g_sameFinds)
{
    g_sameFinds = this;
}

Launcher::SameFinds::~SameFinds()
{
    g_sameFinds = m_outer;
}

QString Launcher::find(const QString& program)
{
    if (program.isEmpty() || hasFolderPart(program))
        return {};
    if (g_sameFinds) {
        if (const auto it = g_sameFinds->m_found.constFind(program);
            it != g_sameFinds->m_found.constEnd())
            return *it;
        SameFinds* const batch = g_sameFinds;
        g_sameFinds = nullptr;
        const QString found = find(program);
        g_sameFinds = batch;
        batch->m_found.insert(program, found);
        return found;
    }
    // Beside this program, in the user's companion-programs folder, then on
    // the search path; never in the current (data) folder.
    QString found = QStandardPaths::findExecutable(
        program, {QCoreApplication::applicationDirPath(), companionFolder()});
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, absoluteSearchPath());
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

void Launcher::notStarted(const QString& program, const QString& why)
{
    if (g_notStarted)
        g_notStarted(program, why);
}

bool Launcher::start(const QString& program, const QStringList& arguments,
                     const QString& workingDirectory, bool fromCatalogue)
{
    if (program.isEmpty())
        return false;
    const QString resolved = resolve(program);
    if (resolved.isEmpty()) {
        notStarted(program);
        return false;
    }
    if (fromCatalogue && !isAllowed(resolved) && !askToRun(resolved, arguments))
        return false;
    const bool started = runner().startDetached(resolved, arguments, workingDirectory);
    if (!started)
        notStarted(program);
    return started;
}

} // namespace koral
