#include "engine/companion_programs.h"

#include "engine/folders.h"
#include "engine/launcher.h"
#include "engine/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace koral {

namespace {

#ifdef Q_OS_WIN
constexpr bool DesktopDefaults = false; // the slots keep their own names
#else
constexpr bool DesktopDefaults = true;
#endif

// What the desktop offers for a slot.
enum class Desktop
{
    None,
    OpenDataFolder, // the desktop's default handler, on the data folder
    OpenPage,       // the desktop's default handler, on a page in the install folder
    TextEditor,
    Calculator,
    DatabaseBrowser, // a SQLite browser on the web sites' data file
    Repair,          // the program's own check and repair
};

struct SlotDefault
{
    const char* program;
    Desktop desktop;
};

constexpr SlotDefault kDefaults[] = {
    {"explorer.exe", Desktop::OpenDataFolder}, {"browser.exe", Desktop::OpenPage},
    {"write.exe", Desktop::TextEditor},        {"notepad.exe", Desktop::TextEditor},
    {"word01.exe", Desktop::TextEditor},       {"calc.exe", Desktop::Calculator},
    {"topscan.exe", Desktop::DatabaseBrowser}, {"tpsfix.exe", Desktop::Repair},
};

Desktop desktopOf(const QString& program)
{
    for (const SlotDefault& d : kDefaults)
        if (program.compare(QLatin1String(d.program), Qt::CaseInsensitive) == 0)
            return d.desktop;
    return Desktop::None;
}

QString firstFound(const QStringList& programs)
{
    for (const QString& p : programs)
        if (const QString found = Launcher::find(p); !found.isEmpty())
            return found;
    return {};
}

QString settingText(const QString& commandLine)
{
    return QStringLiteral("[%1] %2= in %3")
        .arg(QLatin1String(CompanionPrograms::Section), CompanionPrograms::settingKey(commandLine),
             QDir::toNativeSeparators(Profile::application().path()));
}

// The desktop's program for the slot, or what it would need.
CompanionCommand desktopCommand(const QString& commandLine, Desktop desktop)
{
    CompanionCommand c;
    const QString opener = Launcher::find(QStringLiteral("xdg-open"));
    switch (desktop) {
    case Desktop::None:
        break;
    case Desktop::OpenDataFolder:
        if (!opener.isEmpty())
            return {opener, {QDir::currentPath()}, {}, {}};
        break;
    case Desktop::OpenPage: {
        // The slot's page, looked for in the install folder under its own name.
        const QString page =
            QUrl(commandLine.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty)).fileName();
        if (!opener.isEmpty() && !page.isEmpty())
            return {opener,
                    {QUrl::fromLocalFile(QDir(Folders::install()).filePath(page)).toString()},
                    {},
                    {}};
        break;
    }
    case Desktop::TextEditor:
        c.program = firstFound(CompanionPrograms::textEditors());
        break;
    case Desktop::Calculator:
        c.program = firstFound(CompanionPrograms::calculators());
        break;
    case Desktop::DatabaseBrowser:
        c.program = Launcher::find(QStringLiteral("sqlitebrowser"));
        if (!c.program.isEmpty() && QFileInfo::exists(QStringLiteral("NETADDR.sqlite")))
            c.arguments = {QDir::current().absoluteFilePath(QStringLiteral("NETADDR.sqlite"))};
        break;
    case Desktop::Repair:
        c.procedure = QString::fromLatin1(CompanionPrograms::RepairProcedure);
        break;
    }
    return c;
}

} // namespace

QString CompanionPrograms::settingKey(const QString& commandLine)
{
    QString name = QFileInfo(Launcher::fixedProgram(commandLine).replace(u'\\', u'/')).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toLower();
}

const QStringList& CompanionPrograms::textEditors()
{
    static const QStringList editors{
        "gnome-text-editor", "gedit",   "kate", "kwrite", "mousepad", "pluma", "xed", "geany",
        "featherpad",        "leafpad",
    };
    return editors;
}

const QStringList& CompanionPrograms::calculators()
{
    static const QStringList calculators{
        "gnome-calculator", "kcalc",     "qalculate-qt", "qalculate-gtk",
        "galculator",       "mate-calc", "xcalc",
    };
    return calculators;
}

CompanionCommand CompanionPrograms::commandFor(const QString& commandLine)
{
    CompanionCommand c;
    const QString setting =
        Profile::application().value(QLatin1String(Section), settingKey(commandLine)).trimmed();
    QStringList parts =
        (setting.isEmpty() ? commandLine : setting).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return c;
    const QString program = parts.takeFirst();
    const QString found = Launcher::find(program);
    // A setting, a path, or the slot's own name found: that serves.
    if (!setting.isEmpty() || !found.isEmpty() || program.contains(u'/') || !DesktopDefaults) {
        c.program = found.isEmpty() ? program : found;
        c.arguments = parts;
        return c;
    }
    const Desktop desktop = desktopOf(program);
    c = desktopCommand(commandLine, desktop);
    if (c.program.isEmpty() && c.procedure.isEmpty())
        c.missing =
            QStringLiteral("Nothing on this computer serves %1: put a program of that name in %2, "
                           "or set %3")
                .arg(program, QDir::toNativeSeparators(Launcher::companionFolder()),
                     settingText(commandLine));
    return c;
}

QString CompanionPrograms::missingProgram(Folders::Folder setting)
{
    const QFileInfo program(Folders::path(setting));
    if (program.isFile() && program.isExecutable())
        return {};
    return QStringLiteral("No program at %1: set [%2] %3= in %4")
        .arg(QDir::toNativeSeparators(program.filePath()), QLatin1String(Folders::Section),
             Folders::profileKey(setting), QDir::toNativeSeparators(Profile::application().path()));
}

QString CompanionPrograms::helpText(const QString& help, Folders::Folder setting)
{
    if (missingProgram(setting).isEmpty())
        return help;
    return help + QStringLiteral(" - on this computer set [%1] %2= in %3")
                      .arg(QLatin1String(Folders::Section), Folders::profileKey(setting),
                           QDir::toNativeSeparators(Profile::application().path()));
}

QString CompanionPrograms::helpText(const QString& help, const QString& commandLine)
{
    if (commandFor(commandLine).missing.isEmpty())
        return help;
    return help + QStringLiteral(" - on this computer set ") + settingText(commandLine);
}

} // namespace koral
