#include "catalog/bookmark_file.h"

#include <cctype>
#include <QStringDecoder>

namespace koral::bookmarks {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' ||
           c == u'.';
}

constexpr qsizetype MaximumAttributes = 64;

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The bytes 0x80 to 0x9F of the Western code page; the rest are Latin-1.
constexpr char16_t westernHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

struct NamedEntity
{
    const char16_t* name;
    char16_t value;
};
constexpr NamedEntity namedEntities[] = {
    {u"amp", u'&'},      {u"lt", u'<'},      {u"gt", u'>'},      {u"quot", u'"'},
    {u"apos", u'\''},    {u"nbsp", 0x00A0},  {u"copy", 0x00A9},  {u"reg", 0x00AE},
    {u"hellip", 0x2026}, {u"mdash", 0x2014}, {u"ndash", 0x2013}, {u"laquo", 0x00AB},
    {u"raquo", 0x00BB},  {u"euro", 0x20AC},  {u"trade", 0x2122},
};

QString lower(QStringView s)
{
    return s.toString().toLower();
}

} // namespace

QString Token::attribute(QStringView name) const
{
    for (const auto& a : attributes)
        if (a.first == name)
            return a.second;
    return {};
}

bool Token::hasAttribute(QStringView name) const
{
    for (const auto& a : attributes)
        if (a.first == name)
            return true;
    return false;
}

bool Tokenizer::next(Token& token)
{
    const qsizetype n = m_in.size();
    if (m_pos >= n)
        return false;
    token = Token{};
    if (m_in[m_pos] == u'<' && m_pos + 1 < n) {
        const QChar c = m_in[m_pos + 1];
        if (m_in.mid(m_pos).startsWith(u"<!--")) {
            const qsizetype end = m_in.indexOf(u"-->", m_pos + 4);
            token.kind = Token::Comment;
            token.text = m_in.mid(m_pos + 4, (end < 0 ? n : end) - m_pos - 4).toString();
            m_pos = end < 0 ? n : end + 3;
            return true;
        }
        if (c == u'!' || c == u'?') {
            const qsizetype end = m_in.indexOf(u'>', m_pos + 2);
            token.kind = Token::Declaration;
            token.text = m_in.mid(m_pos + 2, (end < 0 ? n : end) - m_pos - 2).toString();
            m_pos = end < 0 ? n : end + 1;
            return true;
        }
        if (c == u'/' && m_pos + 2 < n && isAsciiLetter(m_in[m_pos + 2])) {
            qsizetype i = m_pos + 2;
            while (i < n && isNameChar(m_in[i]))
                ++i;
            token.kind = Token::EndTag;
            token.name = lower(m_in.mid(m_pos + 2, i - m_pos - 2));
            const qsizetype end = m_in.indexOf(u'>', i);
            m_pos = end < 0 ? n : end + 1;
            return true;
        }
        if (isAsciiLetter(c)) {
            readTag(token);
            return true;
        }
    }
    // Text up to the next tag; a '<' that begins none is text.
    qsizetype end = m_in.indexOf(u'<', m_pos + 1);
    if (end < 0)
        end = n;
    token.kind = Token::Text;
    token.text = decodeEntities(m_in.mid(m_pos, end - m_pos));
    m_pos = end;
    return true;
}

void Tokenizer::readTag(Token& token)
{
    const qsizetype n = m_in.size();
    qsizetype i = m_pos + 1;
    while (i < n && isNameChar(m_in[i]))
        ++i;
    token.kind = Token::StartTag;
    token.name = lower(m_in.mid(m_pos + 1, i - m_pos - 1));
    while (i < n) {
        while (i < n && (isSpace(m_in[i]) || m_in[i] == u'/'))
            ++i;
        if (i >= n)
            break;
        if (m_in[i] == u'>') {
            ++i;
            break;
        }
        const qsizetype nameStart = i;
        while (i < n && !isSpace(m_in[i]) && m_in[i] != u'=' && m_in[i] != u'>' && m_in[i] != u'/')
            ++i;
        if (i == nameStart) { // a stray '='
            ++i;
            continue;
        }
        const QString name = lower(m_in.mid(nameStart, i - nameStart));
        QString value;
        qsizetype j = i;
        while (j < n && isSpace(m_in[j]))
            ++j;
        if (j < n && m_in[j] == u'=') {
            ++j;
            while (j < n && isSpace(m_in[j]))
                ++j;
            if (j < n && (m_in[j] == u'"' || m_in[j] == u'\'')) {
                const QChar quote = m_in[j];
                qsizetype close = m_in.indexOf(quote, j + 1);
                qsizetype resume = close + 1;
                if (close < 0) { // never closed: the value ends with the tag
                    close = m_in.indexOf(u'>', j + 1);
                    if (close < 0)
                        close = n;
                    resume = close;
                }
                value = decodeEntities(m_in.mid(j + 1, close - j - 1));
                i = resume;
            } else {
                const qsizetype start = j;
                while (j < n && !isSpace(m_in[j]) && m_in[j] != u'>')
                    ++j;
                value = decodeEntities(m_in.mid(start, j - start));
                i = j;
            }
        }
        // The first of repeated attributes counts; a tag keeps at most
        // MaximumAttributes of them, so that no tag costs more than its length.
        if (token.attributes.size() < MaximumAttributes && !token.hasAttribute(name))
            token.attributes.append({name, value});
    }
    m_pos = i;
}

QString decodeEntities(QStringView text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (amp >= 0) {
        out += text.mid(from, amp - from);
        // A reference is short: the ';' is looked for close by only, so that
        // a run of '&' without one stays linear.
        const qsizetype near = text.mid(amp + 1, 12).indexOf(u';');
        const qsizetype semi = near < 0 ? -1 : amp + 1 + near;
        bool decoded = false;
        if (semi > amp + 1) {
            const QStringView name = text.mid(amp + 1, semi - amp - 1);
            if (name.startsWith(u'#')) {
                const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
                const QStringView digits = name.mid(hex ? 2 : 1);
                bool ok = false;
                const uint code = digits.size() <= 8 ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
                if (ok && !digits.isEmpty()) {
                    const bool valid =
                        code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
                    const char32_t c = valid ? char32_t(code) : U'\uFFFD';
                    out += QString::fromUcs4(&c, 1);
                    decoded = true;
                }
            } else {
                for (const NamedEntity& e : namedEntities)
                    if (name == QStringView(e.name)) {
                        out += QChar(e.value);
                        decoded = true;
                        break;
                    }
            }
        }
        if (decoded) {
            from = semi + 1;
        } else {
            out += u'&';
            from = amp + 1;
        }
        amp = text.indexOf(u'&', from);
    }
    out += text.mid(from);
    return out;
}

namespace {
QString escape(QStringView text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            if (attribute)
                out += u"&quot;";
            else
                out += c;
            break;
        case u'\n':
        case u'\r':
        case u'\t':
            out += attribute ? QChar(u' ') : c;
            break;
        default:
            if (c.unicode() >= 0x20 || !attribute)
                out += c.unicode() < 0x20 ? QChar(u' ') : c;
        }
    }
    return out;
}
} // namespace

QString escapeText(QStringView text)
{
    return escape(text, false);
}

QString escapeAttribute(QStringView text)
{
    return escape(text, true);
}

namespace {

// The character set a <META> tag near the start declares, as Qt's decoder
// knows it; empty when none is declared or none is known.
QByteArray declaredCharset(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(4096).toLower();
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0;
         meta = head.indexOf("<meta", meta + 5)) {
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray tag = head.mid(meta, end < 0 ? -1 : end - meta);
        qsizetype at = tag.indexOf("charset");
        if (at < 0)
            continue;
        at += 7;
        while (at < tag.size() &&
               (tag[at] == ' ' || tag[at] == '=' || tag[at] == '"' || tag[at] == '\''))
            ++at;
        qsizetype stop = at;
        while (stop < tag.size() && (isalnum(uchar(tag[stop])) || tag[stop] == '-' ||
                                     tag[stop] == '_' || tag[stop] == '.' || tag[stop] == ':'))
            ++stop;
        QByteArray name = tag.mid(at, stop - at);
        // The Mac's own name for the system's set, which on Western systems is Mac Roman.
        if (name == "x-mac-system" || name == "x-mac-roman")
            name = "macintosh";
        if (!name.isEmpty() && QStringDecoder(name.constData()).isValid())
            return name;
    }
    return {};
}

bool isUtf8Name(const QByteArray& name)
{
    return name == "utf-8" || name == "utf8";
}

} // namespace

QString decodeBytes(const QByteArray& bytes)
{
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    // A set the file declares; one that says UTF-8 is taken as below, so that
    // a file whose bytes are not is still read.
    const QByteArray declared = declaredCharset(bytes);
    if (!declared.isEmpty() && !isUtf8Name(declared)) {
        QStringDecoder decoder(declared.constData());
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (char b : bytes) {
        const uchar u = uchar(b);
        text += (u >= 0x80 && u < 0xA0) ? QChar(westernHigh[u - 0x80]) : QChar(u);
    }
    return text;
}

qint64 secondsFromAttribute(QStringView value)
{
    value = value.trimmed();
    if (value.isEmpty() || value.size() > 19)
        return 0;
    for (QChar c : value)
        if (c < u'0' || c > u'9')
            return 0;
    bool ok = false;
    qint64 v = value.toLongLong(&ok);
    if (!ok)
        return 0;
    if (v >= 100'000'000'000'000ll) // microseconds
        v /= 1'000'000;
    else if (v >= 100'000'000'000ll) // milliseconds
        v /= 1000;
    // Beyond the year 5000 even as microseconds: no date.
    return v < 100'000'000'000ll ? v : 0;
}

namespace {

class Parser
{
public:
    explicit Parser(BookmarkList& out) : m_out(out) {}

    // raw: the token as the file writes it.
    void take(const Token& t, QStringView raw)
    {
        switch (t.kind) {
        case Token::Declaration:
            if (t.text.contains(u"NETSCAPE-Bookmark-file", Qt::CaseInsensitive))
                m_declared = true;
            break;
        case Token::Comment:
            break;
        case Token::Text:
            if (m_capture != None)
                m_buffer += t.text;
            break;
        case Token::StartTag:
        case Token::EndTag:
            // A link or picture inside a description is the description's
            // text, as written: it never becomes a link of its own.
            if (m_capture == Description && (t.name == u"a" || t.name == u"img")) {
                m_buffer += raw;
                break;
            }
            if (t.kind == Token::StartTag)
                start(t);
            else
                end(t);
            break;
        }
    }

    ParseStatus finish()
    {
        endCapture();
        if (m_tooMany)
            return ParseStatus::TooManyLinks;
        if (!m_declared && !(m_sawList && !m_out.links.isEmpty()))
            return ParseStatus::NotBookmarks;
        return ParseStatus::Ok;
    }

private:
    enum Capture
    {
        None,
        Ignored,
        FolderName,
        LinkTitle,
        Description,
    };
    BookmarkList& m_out;
    bool m_declared = false;
    bool m_sawList = false;
    bool m_tooMany = false;
    Capture m_capture = None;
    QString m_buffer;
    QString m_pendingFolder;
    bool m_havePending = false;
    qsizetype m_lastLink = -1; // the link a <DD> describes
    std::vector<bool> m_named; // per open list: whether it is a named folder
    QStringList m_path;        // names of the open named folders

    void endCapture()
    {
        switch (m_capture) {
        case FolderName:
            m_pendingFolder = m_buffer.simplified();
            break;
        case LinkTitle:
            m_out.links[m_lastLink].title = m_buffer.simplified();
            break;
        case Description:
            m_out.links[m_lastLink].description = m_buffer.trimmed();
            break;
        case None:
        case Ignored:
            break;
        }
        m_capture = None;
        m_buffer.clear();
    }

    void start(const Token& t)
    {
        const QString& n = t.name;
        if (n == u"h3") {
            endCapture();
            ++m_out.folders;
            m_havePending = true;
            m_pendingFolder.clear();
            m_lastLink = -1;
            m_capture = FolderName;
        } else if (n == u"a") {
            endCapture();
            if (!t.hasAttribute(u"href")) {
                m_lastLink = -1;
                return;
            }
            if (m_out.links.size() >= MaximumLinks) {
                m_tooMany = true;
                m_lastLink = -1;
                return;
            }
            Bookmark b;
            b.folders = m_path;
            b.url = t.attribute(u"href").trimmed();
            b.added = secondsFromAttribute(t.attribute(u"add_date"));
            b.modified = secondsFromAttribute(t.attribute(u"last_modified"));
            for (const QString& tag : t.attribute(u"tags").split(u',')) {
                const QString s = tag.simplified();
                if (!s.isEmpty() && !b.tags.contains(s))
                    b.tags << s;
            }
            b.shortcut = t.attribute(u"shortcuturl");
            b.iconUri = t.attribute(u"icon_uri");
            b.hasIcon = t.hasAttribute(u"icon");
            m_out.links.append(std::move(b));
            m_lastLink = m_out.links.size() - 1;
            m_capture = LinkTitle;
        } else if (n == u"dd") {
            endCapture();
            if (m_lastLink >= 0 && m_out.links[m_lastLink].description.isEmpty())
                m_capture = Description;
        } else if (n == u"dl") {
            endCapture();
            m_sawList = true;
            const bool named =
                m_havePending && !m_pendingFolder.isEmpty() && m_path.size() < MaximumFolderDepth;
            m_named.push_back(named);
            if (named)
                m_path << m_pendingFolder;
            m_havePending = false;
            m_lastLink = -1;
        } else if (n == u"hr") {
            endCapture();
            ++m_out.separators;
            m_lastLink = -1;
        } else if (n == u"dt" || n == u"h1" || n == u"title") {
            endCapture();
            if (n != u"dt")
                m_capture = Ignored;
        }
        // Other tags inside a title or description (<b>, <br>, <p>) are
        // passed over; their text still counts.
    }

    void end(const Token& t)
    {
        const QString& n = t.name;
        if (n == u"dl") {
            endCapture();
            if (!m_named.empty()) { // a stray end of a list is passed over
                if (m_named.back())
                    m_path.removeLast();
                m_named.pop_back();
            }
            m_havePending = false;
            m_lastLink = -1;
        } else if (n == u"h3" || n == u"a" || n == u"h1" || n == u"title" || n == u"dd") {
            if (m_capture != Description || n == u"dd")
                endCapture();
        }
    }
};

} // namespace

ParseStatus parse(QStringView text, BookmarkList& out)
{
    out = BookmarkList{};
    Parser parser(out);
    Tokenizer tokens(text);
    Token t;
    for (qsizetype from = 0; tokens.next(t); from = tokens.position())
        parser.take(t, text.mid(from, tokens.position() - from));
    const ParseStatus status = parser.finish();
    if (status != ParseStatus::Ok)
        out = BookmarkList{};
    return status;
}

ParseStatus parse(const QByteArray& bytes, BookmarkList& out)
{
    if (bytes.size() > MaximumFileBytes) {
        out = BookmarkList{};
        return ParseStatus::TooLarge;
    }
    return parse(QStringView(decodeBytes(bytes)), out);
}

namespace {

QString dates(qint64 added, qint64 modified)
{
    QString s;
    if (added > 0)
        s += QStringLiteral(" ADD_DATE=\"%1\"").arg(added);
    if (modified > 0)
        s += QStringLiteral(" LAST_MODIFIED=\"%1\"").arg(modified);
    return s;
}

void writeEntries(const ExportFolder& folder, int depth, QString& out)
{
    const QString indent(depth * 4, u' ');
    for (const ExportFolder::Entry& e : folder.entries) {
        if (!e.folder.isEmpty()) {
            const ExportFolder& sub = e.folder.front();
            out += QStringLiteral("%1<DT><H3%2>%3</H3>\n%1<DL><p>\n")
                       .arg(indent, dates(sub.added, sub.modified), escapeText(sub.name));
            writeEntries(sub, depth + 1, out);
            out += indent + QStringLiteral("</DL><p>\n");
            continue;
        }
        const ExportLink& l = e.link;
        const QString tags = l.tags.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" TAGS=\"%1\"").arg(escapeAttribute(l.tags));
        out += QStringLiteral("%1<DT><A HREF=\"%2\"%3%4>%5</A>\n")
                   .arg(indent, escapeAttribute(l.url), dates(l.added, l.modified), tags,
                        escapeText(l.title));
        if (!l.description.isEmpty())
            out += QStringLiteral("%1<DD>%2\n").arg(indent, escapeText(l.description));
    }
}

} // namespace

QByteArray write(const ExportFolder& root)
{
    QString out =
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    const QString title = escapeText(root.name);
    out += QStringLiteral("<TITLE>%1</TITLE>\n<H1>%1</H1>\n<DL><p>\n").arg(title);
    writeEntries(root, 1, out);
    out += QStringLiteral("</DL><p>\n");
    return out.toUtf8();
}

} // namespace koral::bookmarks
