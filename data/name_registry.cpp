#include "data/name_registry.h"

namespace koral {

QString NameEntry::fullName() const
{
    return file->fullName(isField() ? file->fields[size_t(index)].name
                                    : file->memos[size_t(index)].name);
}

NameRegistry::NameRegistry(const std::vector<const FileDecl*>& files) : m_files(files)
{
    for (const FileDecl* f : m_files) {
        m_prefix.insert(QString::fromLatin1(f->prefix).toUpper(), f);
        for (size_t i = 0; i < f->fields.size(); ++i)
            m_entries.insert(f->fullName(f->fields[i].name).toUpper(),
                             {f, NameEntry::Kind::Field, int(i)});
        for (size_t i = 0; i < f->memos.size(); ++i)
            m_entries.insert(f->fullName(f->memos[i].name).toUpper(),
                             {f, NameEntry::Kind::Memo, int(i)});
    }
}

const NameRegistry& NameRegistry::global(Edition edition)
{
    static const auto build = [](Edition e) {
        std::vector<const FileDecl*> all = Dictionary::files(e);
        const auto& older = Dictionary::upgradeLayouts();
        all.insert(all.end(), older.begin(), older.end());
        return NameRegistry(all);
    };
    static const NameRegistry full = build(Edition::Full);
    static const NameRegistry viewer = build(Edition::Viewer);
    return edition == Edition::Viewer ? viewer : full;
}

std::optional<NameEntry> NameRegistry::resolve(const QString& fullName) const
{
    auto it = m_entries.constFind(fullName);
    if (it == m_entries.cend())
        it = m_entries.constFind(fullName.toUpper());
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

const FileDecl* NameRegistry::fileByPrefix(const QString& prefix) const
{
    return m_prefix.value(prefix.toUpper(), nullptr);
}

QStringList NameRegistry::names() const
{
    QStringList list;
    for (const FileDecl* f : m_files) {
        for (const FieldDecl& d : f->fields)
            list << f->fullName(d.name);
        for (const MemoDecl& m : f->memos)
            list << f->fullName(m.name);
    }
    return list;
}

bool NameRegistry::split(const QString& fullName, QString* prefix, QString* name)
{
    const qsizetype colon = fullName.indexOf(u':');
    if (colon <= 0 || colon == fullName.size() - 1 || fullName.indexOf(u':', colon + 1) >= 0)
        return false;
    if (prefix)
        *prefix = fullName.left(colon);
    if (name)
        *name = fullName.mid(colon + 1);
    return true;
}

} // namespace koral
