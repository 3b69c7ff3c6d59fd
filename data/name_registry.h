#pragma once
// The name registry: every field and memo of the declared files under its full
// name ("NET:URL", "WEB1:NETADDR_ID"), for expressions and the report writer.
// Names are matched without regard to letter case.

#include "data/dictionary.h"

#include <optional>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

struct NameEntry
{
    enum class Kind
    {
        Field,
        Memo
    };

    const FileDecl* file = nullptr;
    Kind kind = Kind::Field;
    int index = -1; // into file->fields or file->memos

    bool isField() const { return kind == Kind::Field; }
    bool isMemo() const { return kind == Kind::Memo; }
    const FieldDecl* field() const { return isField() ? &file->fields[size_t(index)] : nullptr; }
    const MemoDecl* memo() const { return isMemo() ? &file->memos[size_t(index)] : nullptr; }
    // "NET:URL", spelt as declared.
    QString fullName() const;
};

class NameRegistry
{
public:
    // A registry over the given declarations; their prefixes must differ.
    explicit NameRegistry(const std::vector<const FileDecl*>& files);

    // The catalogue files of the edition and the upgrade's layouts.
    static const NameRegistry& global(Edition edition = Edition::Full);

    // A full name, any letter case; nothing for a name of no declared file or
    // one that is not PREFIX:NAME.
    std::optional<NameEntry> resolve(const QString& fullName) const;
    const FileDecl* fileByPrefix(const QString& prefix) const;

    // Every full name, file by file in declaration order, fields before memos.
    QStringList names() const;
    const std::vector<const FileDecl*>& files() const { return m_files; }

    // Splits "PREFIX:NAME" at its only colon; false when the text has no colon,
    // more than one, or an empty side.
    static bool split(const QString& fullName, QString* prefix, QString* name);

private:
    std::vector<const FileDecl*> m_files;
    QHash<QString, NameEntry> m_entries;      // upper-case full name
    QHash<QString, const FileDecl*> m_prefix; // upper-case prefix
};

} // namespace koral
