#pragma once
// Profile values: keyed texts under a section of a profile file, kept as an
// INI file ("[KORAL]" then "ReportWriterSortOrder=0"). Sections and keys are
// found whatever their case, as a hand-edited file may spell them; a value is
// written back under the spelling already in the file. Every call reads or
// writes the file itself, so two windows or two programs sharing a profile
// see each other's values. Safe to use from any thread.

#include <QList>
#include <QString>

#include <utility>

namespace koral {

class Profile
{
public:
    // The program's own profile file (set once at start-up; tests point it elsewhere).
    // Unless set, "profile.ini" in the program's configuration folder
    // (QStandardPaths::AppConfigLocation), so each program keeps its own.
    static Profile& application();
    static void setApplicationPath(const QString& path);

    explicit Profile(const QString& path);
    // The default when the file, the section or the key is missing, or when the
    // section or key is not a plain name.
    QString value(const QString& section, const QString& key,
                  const QString& defaultValue = {}) const;
    // False when the value could not be written (no such folder, read-only file)
    // or the section or key is not a plain name.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Several keys of one section in a single write of the file; none is
    // written when one of the names is not plain.
    bool setValues(const QString& section, const QList<std::pair<QString, QString>>& values);
    QString path() const;

private:
    QString m_path;
};

} // namespace koral
