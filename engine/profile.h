#pragma once
// Profile values: keyed texts under a section of a profile file.

#include <QString>

namespace koral {

class Profile
{
public:
    // The program's own profile file (set once at start-up; tests point it elsewhere).
    static Profile& application();
    static void setApplicationPath(const QString& path);

    explicit Profile(const QString& path);
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool setValue(const QString& section, const QString& key, const QString& value);
    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace koral
