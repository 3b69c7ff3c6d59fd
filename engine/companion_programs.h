#pragma once
// The companion-program slots of the menus ("calc.exe ", "topscan.exe ", ...)
// and what serves each on this computer. Every slot is a setting of the
// profile (section "Programs", keyed by the slot's program name without
// ".exe": "calc"), which the user may point at any command line. Without a
// setting, the slot's own program name serves where a program of that name is
// found (the user copied or renamed one to it); on Windows that is all, and
// elsewhere the desktop's own programs serve the slots that have one: the
// folder and file slots open through the desktop's default handler, the
// editor slots the desktop's text editor, the calculator the desktop's
// calculator, the database scanner a SQLite browser over the data files, and
// the file repair slot the program's own check and repair.

#include "engine/folders.h"

#include <QString>
#include <QStringList>

namespace koral {

struct CompanionCommand
{
    QString program; // empty: no program serves the slot
    QStringList arguments;
    QString procedure; // the program's own procedure that serves the slot
    // When nothing serves: what the user can do about it, for the status bar.
    QString missing;
};

class CompanionPrograms
{
public:
    static constexpr const char* Section = "Programs";
    // The procedure of the program's own check and repair of the data files.
    static constexpr const char* RepairProcedure = "FILEREPAIR";

    // The setting's key of a slot: its program name without ".exe" ("calc").
    static QString settingKey(const QString& commandLine);
    // What serves the slot here: the setting; else the slot's own program
    // where one of its name is found; else the desktop's (not on Windows).
    static CompanionCommand commandFor(const QString& commandLine);
    // The slot's help text, with the setting to change added where nothing
    // on this computer serves the slot.
    static QString helpText(const QString& help, const QString& commandLine);

    // A program that a folder setting names (the ODBC set-up, the backup
    // batch file) where none is: what to set, for the status bar; empty when
    // the setting names a program.
    static QString missingProgram(Folders::Folder setting);
    // The item's help text, with the setting to change where it names no program.
    static QString helpText(const QString& help, Folders::Folder setting);

    // The desktop programs tried, in order, for the editor and calculator slots.
    static const QStringList& textEditors();
    static const QStringList& calculators();
};

} // namespace koral
