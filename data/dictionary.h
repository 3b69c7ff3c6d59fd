#pragma once
// The data dictionary: every data file of the catalogue, declared once, as data.
// The storage schema, the record buffers and the name registry are all derived
// from these declarations.

#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

enum class FieldType
{
    String,  // STRING(n): n characters, blank padded, trailing blanks insignificant
    CString, // CSTRING(n): at most n-1 characters (version file only)
    Long,    // signed 32-bit; dates and times are day numbers / time values
    Decimal, // DECIMAL(p,s): exact, p digits of which s after the point
    Byte,    // unsigned 8-bit (probe file only)
};

struct FieldDecl
{
    const char* name; // without prefix: "NETADDR_ID"
    FieldType type;
    int size = 0;  // characters for STRING/CSTRING, digits for DECIMAL
    int scale = 0; // digits after the point for DECIMAL
    // Access details: the file holds the value sealed under the secrets key
    // (see field_cipher.h), never as written.
    bool secret = false;

    // Bytes the field takes inside the fixed record.
    int bytes() const;
};

struct MemoDecl
{
    const char* name; // without prefix: "URL"
    int maxLength;
};

struct KeyDecl
{
    const char* label;                   // without prefix: "NetAddrIDKey"
    std::vector<const char*> components; // field names without prefix, in order
    bool unique = false;
};

struct FileDecl
{
    const char* label;  // "NETADDR"; also the default name on disk
    const char* prefix; // "NET"
    const char* table;  // table inside the database file ("NETADDR", "Version")
    std::vector<FieldDecl> fields;
    std::vector<MemoDecl> memos;
    std::vector<KeyDecl> keys; // keys[0] is the primary key where one is unique

    int recordBytes() const;
    int fieldIndex(const QString& name) const;      // name without prefix; -1 if none
    int memoIndex(const QString& name) const;       // name without prefix; -1 if none
    const KeyDecl* key(const QString& label) const; // label with or without prefix
    QString fullName(const char* name) const
    {
        return QString::fromLatin1(prefix) + u':' + QLatin1String(name);
    }
};

// The edition decides which files are declared: the viewer edition lacks EMCATEG.
enum class Edition
{
    Full,
    Viewer
};

class Dictionary
{
public:
    // The twenty catalogue files (nineteen in the viewer edition), in declaration order.
    static const std::vector<const FileDecl*>& files(Edition edition = Edition::Full);
    // A file by label ("NETADDR"), or nullptr.
    static const FileDecl* file(const QString& label, Edition edition = Edition::Full);
    // A file by prefix ("NET"), or nullptr.
    static const FileDecl* fileByPrefix(const QString& prefix, Edition edition = Edition::Full);

    // Older layouts the upgrade reads and writes: "V1_NET1", "V2_NET1", "V1_NET", ...
    // (by prefix), the version file "O_UPG" and the probe file "UPG_PROBE".
    // A V1_/V2_ layout has its file's label and table; the upgrade supplies the
    // name on disk. The version file's label is its name on disk, "File.upg"
    // (table "Version"); the probe file's is "FileUpg.$$$" (table "Probe").
    static const std::vector<const FileDecl*>& upgradeLayouts();
    static const FileDecl* upgradeLayout(const QString& prefix);
    static const FileDecl& versionFile();
    static const FileDecl& probeFile();
};

} // namespace koral
