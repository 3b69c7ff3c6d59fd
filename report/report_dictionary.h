#pragma once
// Dictionaries: texts that tell the report tools which files and fields a
// report can use. A dictionary is one text of entries, each of four fields
// each closed by "|" (the last entry too): caption, kind, level, name.
//
//   kind 1  a group header, level 0: "@ProcessedFiles" (the files a report
//           reads; the name is the dictionary's) or "@Others" (further files;
//           the name is a separator of 30 hyphens)
//   kind 2  a file that starts a group's tree, level -1, named by its label
//   kind 4  a file joined under the file above it, level minus its depth
//           (-2 under a level -1 file, -3 under -2, ...)
//   kind 5  a field of the latest file, level its file's depth plus one,
//           named as the report binds it ("NET:TITLE")
//
// Captions are free text for the designer; they never hold "|".

#include <QString>
#include <vector>

namespace koral {

enum class DictionaryKind
{
    Group = 1,
    TreeFile = 2,
    JoinedFile = 4,
    Field = 5,
};

struct DictionaryEntry
{
    QString caption;
    DictionaryKind kind = DictionaryKind::Group;
    int level = 0;
    QString name;
    bool operator==(const DictionaryEntry&) const = default;
};

// The dictionary names and the separator that names "@Others".
inline constexpr const char* ManagerDictionaryName = "ReportWriter";
inline constexpr const char* OthersSeparator = "------------------------------";

// The report manager's dictionary ("ReportWriter": the catalogue's files, no
// fields) and the dictionary of the Internet report type (categories, their
// sites, the sites' pages and the pages' downloaded files, with every field).
std::vector<DictionaryEntry> managerDictionaryEntries();
std::vector<DictionaryEntry> internetDictionaryEntries();
QString managerDictionary();
QString internetDictionary();

// The title under which the report tools show a catalogue file ("NETADDR":
// "Internet Information for objects"); empty for a file they do not offer.
QString reportFileTitle(const QString& label);

// Writes entries as dictionary text.
QString dictionaryText(const std::vector<DictionaryEntry>& entries);

// A dictionary read back into its tree.
struct DictionaryField
{
    QString caption;
    QString name; // the bound name ("NET:TITLE")
    bool operator==(const DictionaryField&) const = default;
};

struct DictionaryFile
{
    QString caption;
    QString label;
    int depth = 1;   // 1 for a file that starts the tree, 2 for one joined under it, ...
    int parent = -1; // index into the group's files of the file it joins; -1 at depth 1
    std::vector<DictionaryField> fields;
    bool operator==(const DictionaryFile&) const = default;
};

struct DictionaryGroup
{
    QString caption; // "@ProcessedFiles", "@Others"
    QString name;
    std::vector<DictionaryFile> files; // in the order of the text
    bool operator==(const DictionaryGroup&) const = default;
};

struct DictionaryTree
{
    std::vector<DictionaryGroup> groups;
    bool operator==(const DictionaryTree&) const = default;
    // The group of that caption, or nullptr.
    const DictionaryGroup* group(const QString& caption) const;
};

// Reads the entries of a dictionary text. False with *error saying why and
// where (the entry's number, counted from 1) for a text that is not of the
// format: empty, not closed by "|", an entry short of fields, a kind or level
// that is not a decimal number, an unknown kind.
bool parseDictionaryEntries(const QString& text, std::vector<DictionaryEntry>* entries,
                            QString* error = nullptr);
// Reads a dictionary text into its tree. Beyond the entries' own form it
// refuses what does not fit together: a file or field before the first
// group, a level that does not belong to its kind, a joined file with no
// file one level above it, a field whose level is not its file's depth plus
// one, a file or field without a name.
bool parseDictionary(const QString& text, DictionaryTree* tree, QString* error = nullptr);

// Entries of a tree, as parseDictionary reads them.
std::vector<DictionaryEntry> dictionaryEntries(const DictionaryTree& tree);

} // namespace koral
