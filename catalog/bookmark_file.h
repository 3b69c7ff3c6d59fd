#pragma once
// Browser bookmark files: the HTML list of folders and links that browsers
// and bookmark services read and write. A tolerant tokenizer of our own (tags
// that are never closed, stray end tags, unquoted or unterminated attribute
// values, any bytes), the parser that turns its tokens into folders and
// links, and the writer of such a file. Qt Core only.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace koral::bookmarks {

// One piece of the markup.
struct Token
{
    enum Kind
    {
        Text,        // character data, entities decoded
        StartTag,    // <NAME attributes>
        EndTag,      // </NAME>
        Comment,     // <!-- ... -->
        Declaration, // <!DOCTYPE ...> and other <! ... >
    };
    Kind kind = Text;
    QString name;                              // tags: the name in lower case
    QString text;                              // text, comment and declaration content
    QList<QPair<QString, QString>> attributes; // names in lower case, values decoded

    QString attribute(QStringView name) const; // empty when absent
    bool hasAttribute(QStringView name) const;
};

// Reads tokens one after another; never fails, never goes back: every call
// moves on by at least one character, so any input ends.
class Tokenizer
{
public:
    explicit Tokenizer(QStringView input) : m_in(input) {}
    bool next(Token& token); // false at the end
    qsizetype position() const { return m_pos; }

private:
    QStringView m_in;
    qsizetype m_pos = 0;
    void readTag(Token& token);
};

// Character references (&amp; &#39; &#x27; and the common named ones).
QString decodeEntities(QStringView text);
// Escapes text for an element's content or an attribute value.
QString escapeText(QStringView text);
QString escapeAttribute(QStringView text);

// The file's bytes as text: a byte order mark, else the character set a
// <META> tag declares (any Qt's decoder knows), else UTF-8 when the bytes are
// valid UTF-8, else the single-byte Western code page.
QString decodeBytes(const QByteArray& bytes);

struct Bookmark
{
    QStringList folders; // the folder path, outermost first
    QString title;
    QString url;
    QString description;
    QStringList tags;
    qint64 added = 0;     // seconds since 1970, 0 when not given
    qint64 modified = 0;  // likewise
    QString shortcut;     // SHORTCUTURL, a browser's keyword for the link
    QString guid;         // the browser's own identifier, where its store has one
    QString iconUri;      // ICON_URI
    bool hasIcon = false; // an ICON (inline image data) was given
};

struct BookmarkList
{
    QList<Bookmark> links;
    int folders = 0; // folders met, empty ones too
    int separators = 0;
};

enum class ParseStatus
{
    Ok,
    NotBookmarks, // neither the bookmark file's declaration nor a list of links
    TooLarge,
    TooManyLinks,
};

// The largest file read; larger ones are refused before they are read.
constexpr qint64 MaximumFileBytes = 64ll * 1024 * 1024;
// The most links one file may hold.
constexpr int MaximumLinks = 1'000'000;
// Deeper folders are kept at this depth.
constexpr int MaximumFolderDepth = 100;

ParseStatus parse(QStringView text, BookmarkList& out);
ParseStatus parse(const QByteArray& bytes, BookmarkList& out);

// ADD_DATE and LAST_MODIFIED: seconds since 1970; larger values are taken as
// milliseconds or microseconds. 0 for anything that is not a number.
qint64 secondsFromAttribute(QStringView value);

// What the writer writes.
struct ExportLink
{
    QString title;
    QString url;
    QString description;
    QString tags;
    qint64 added = 0;
    qint64 modified = 0;
};

struct ExportFolder
{
    QString name;
    qint64 added = 0;
    qint64 modified = 0;
    // In order: links, and sub-folders after the link they follow.
    struct Entry
    {
        ExportLink link;
        QList<ExportFolder> folder; // one sub-folder when this entry is a folder
    };
    QList<Entry> entries;
    void addLink(ExportLink link) { entries.append({std::move(link), {}}); }
    void addFolder(ExportFolder sub) { entries.append({{}, {std::move(sub)}}); }
};

// A complete bookmark file in UTF-8; the root's own name is the file's title.
QByteArray write(const ExportFolder& root);

} // namespace koral::bookmarks
