#include "catalog/page_cleaner.h"

#include <gumbo.h>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>

namespace koral {

namespace {

constexpr int MaxImportDepth = 4;

const QSet<QString>& droppedElements()
{
    static const QSet<QString> set{
        QStringLiteral("script"),   QStringLiteral("noscript"), QStringLiteral("template"),
        QStringLiteral("iframe"),   QStringLiteral("frame"),    QStringLiteral("frameset"),
        QStringLiteral("object"),   QStringLiteral("embed"),    QStringLiteral("applet"),
        QStringLiteral("base"),     QStringLiteral("portal"),   QStringLiteral("noembed"),
        QStringLiteral("noframes"), QStringLiteral("param"),    QStringLiteral("fencedframe"),
        QStringLiteral("dialog")};
    return set;
}

// Attributes that send or load something, or name code: never kept.
const QSet<QString>& droppedAttributes()
{
    static const QSet<QString> set{QStringLiteral("action"),
                                   QStringLiteral("formaction"),
                                   QStringLiteral("srcdoc"),
                                   QStringLiteral("ping"),
                                   QStringLiteral("http-equiv"),
                                   QStringLiteral("nonce"),
                                   QStringLiteral("integrity"),
                                   QStringLiteral("target"),
                                   QStringLiteral("manifest"),
                                   QStringLiteral("codebase"),
                                   QStringLiteral("classid"),
                                   QStringLiteral("archive"),
                                   QStringLiteral("profile"),
                                   QStringLiteral("longdesc"),
                                   QStringLiteral("cite"),
                                   QStringLiteral("lowsrc"),
                                   QStringLiteral("dynsrc"),
                                   QStringLiteral("formtarget"),
                                   QStringLiteral("method"),
                                   QStringLiteral("enctype"),
                                   QStringLiteral("is"),
                                   QStringLiteral("popovertarget"),
                                   QStringLiteral("attributionsrc")};
    return set;
}

const QSet<QString>& voidElements()
{
    static const QSet<QString> set{
        QStringLiteral("area"),   QStringLiteral("br"),     QStringLiteral("col"),
        QStringLiteral("hr"),     QStringLiteral("img"),    QStringLiteral("input"),
        QStringLiteral("source"), QStringLiteral("track"),  QStringLiteral("wbr"),
        QStringLiteral("meta"),   QStringLiteral("keygen"), QStringLiteral("link")};
    return set;
}

// Elements whose text starts a new run of words.
const QSet<QString>& blockElements()
{
    static const QSet<QString> set{
        QStringLiteral("p"),          QStringLiteral("div"),     QStringLiteral("br"),
        QStringLiteral("li"),         QStringLiteral("tr"),      QStringLiteral("td"),
        QStringLiteral("th"),         QStringLiteral("h1"),      QStringLiteral("h2"),
        QStringLiteral("h3"),         QStringLiteral("h4"),      QStringLiteral("h5"),
        QStringLiteral("h6"),         QStringLiteral("section"), QStringLiteral("article"),
        QStringLiteral("header"),     QStringLiteral("footer"),  QStringLiteral("pre"),
        QStringLiteral("blockquote"), QStringLiteral("dd"),      QStringLiteral("dt"),
        QStringLiteral("option"),     QStringLiteral("nav"),     QStringLiteral("main")};
    return set;
}

bool safeName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u':' &&
            c != u'.')
            return false;
    return true;
}

QString escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString fromPiece(const char* s)
{
    return QString::fromUtf8(s);
}

// What a resource's bytes are, by their first bytes; empty when none of the
// kinds wanted.
QByteArray imageType(const QByteArray& b)
{
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (b.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "image/gif";
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        return "image/webp";
    if (b.startsWith("BM"))
        return "image/bmp";
    if (b.startsWith(QByteArray("\0\0\1\0", 4)))
        return "image/x-icon";
    if (b.mid(4, 8) == "ftypavif")
        return "image/avif";
    const QByteArray head = b.left(512).trimmed().toLower();
    if (head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg")))
        return "image/svg+xml";
    return {};
}

QByteArray fontType(const QByteArray& b)
{
    if (b.startsWith("wOFF"))
        return "font/woff";
    if (b.startsWith("wOF2"))
        return "font/woff2";
    if (b.startsWith("OTTO"))
        return "font/otf";
    if (b.startsWith(QByteArray("\0\1\0\0", 4)) || b.startsWith("true"))
        return "font/ttf";
    return {};
}

QString dataUrl(const QByteArray& type, const QByteArray& bytes)
{
    return QStringLiteral("data:") + QLatin1String(type) + QStringLiteral(";base64,") +
           QLatin1String(bytes.toBase64());
}

// A data: URL of the source kept as it is when it is an image or a font, with
// the characters that could end the value it stands in percent-encoded.
QString keptDataUrl(const QString& url)
{
    const QString head = url.left(64).toLower();
    const bool inert = head.startsWith(QLatin1String("data:image/")) ||
                       head.startsWith(QLatin1String("data:font/")) ||
                       head.startsWith(QLatin1String("data:application/font")) ||
                       head.startsWith(QLatin1String("data:application/x-font"));
    if (!inert)
        return {};
    QString out;
    out.reserve(url.size());
    for (QChar c : url) {
        if (c == u'"' || c == u'\'' || c == u'\\' || c == u'(' || c == u')' || c == u'<' ||
            c == u'>' || c.unicode() < 0x20 || c == u' ')
            out += QStringLiteral("%%1").arg(c.unicode() & 0xff, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool isDataUrl(const QString& url)
{
    return url.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

bool looksLikeAddress(const QString& value)
{
    static const QRegularExpression scheme(
        QStringLiteral(R"((^|[^A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]*:(//|[^\s]*\())"));
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1String("//")))
        return true;
    const QString lower = v.toLower();
    for (const char* s : {"javascript:", "vbscript:", "livescript:", "data:text",
                          "data:application", "blob:", "filesystem:", "file:"})
        if (lower.contains(QLatin1String(s)))
            return true;
    // "https:host" is read as "https://host/" by browsers.
    for (const char* s : {"http:", "https:", "ftp:", "ws:", "wss:"})
        if (lower.startsWith(QLatin1String(s)))
            return true;
    return lower.contains(QLatin1String("://")) || scheme.match(v).hasMatch();
}

// A stylesheet with its escapes outside strings and comments undone: one
// that stands for a character of a name becomes that character (so that
// "u\\72l(" is the url() it spells and is cleaned as one); one for any
// other character is dropped, so that it cannot make a string, a bracket or
// a rule the cleaner would not see.
QString unescapedCss(const QString& source)
{
    // Read as browsers read a stylesheet: its line ends and form feeds as
    // line feeds, a NUL as the replacement character. Else a string that
    // ends at one of them for the browser would go on for the cleaner.
    QString in = source;
    in.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    in.replace(u'\r', u'\n');
    in.replace(u'\f', u'\n');
    in.replace(QChar(0), QChar(0xFFFD));
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = in[i];
        if (c == u'/' && i + 1 < n && in[i + 1] == u'*') {
            const qsizetype end = in.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype to = end < 0 ? n : end + 2;
            out += QStringView(in).mid(i, to - i);
            i = to;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype from = i++;
            while (i < n && in[i] != c && in[i] != u'\n')
                i += in[i] == u'\\' && i + 1 < n ? 2 : 1;
            if (i < n && in[i] == c)
                ++i;
            out += QStringView(in).mid(from, i - from);
            continue;
        }
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        int hex = 0;
        char32_t code = 0;
        while (i < n && hex < 6 && in[i].unicode() < 128 && isxdigit(in[i].toLatin1())) {
            code = code * 16 + char32_t(QString(in[i]).toUInt(nullptr, 16));
            ++i;
            ++hex;
        }
        if (hex == 0 && i < n)
            code = in[i++].unicode();
        else if (hex && i < n && in[i].isSpace())
            ++i;
        const bool nameChar =
            (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
            (code >= u'0' && code <= u'9') || code == u'-' || code == u'_' ||
            (code >= 0x80 && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000));
        if (nameChar)
            out += QString::fromUcs4(&code, 1);
    }
    return out;
}

class Cleaner
{
public:
    Cleaner(const QUrl& base, const QHash<QString, PageResource>& resources,
            const PageCleanOptions& options)
        : m_base(base), m_resources(resources), m_options(options)
    {}

    CleanedPage run(const QString& page);
    QString textOnly(const QString& page);

private:
    QUrl m_base;
    const QHash<QString, PageResource>& m_resources;
    PageCleanOptions m_options;
    CleanedPage m_out;
    QSet<QString> m_wanted;
    QString m_text;
    QStringList m_importing; // the stylesheets being inlined, against cycles

    static QString key(const QUrl& url)
    {
        return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    }
    // The resource at url (relative to base), or nullptr while it is not
    // fetched yet (it is then wanted) or could not be.
    const PageResource* resource(const QString& ref, const QUrl& base)
    {
        const QUrl url = base.resolved(QUrl(ref.trimmed()));
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
            return nullptr;
        const QString k = key(url);
        const auto it = m_resources.constFind(k);
        if (it == m_resources.constEnd()) {
            if (!m_wanted.contains(k)) {
                m_wanted.insert(k);
                m_out.wanted << k;
            }
            return nullptr;
        }
        return it->ok ? &*it : nullptr;
    }
    // An image the page refers to, as a data: URL; empty when there is none.
    QString image(const QString& ref, const QUrl& base)
    {
        if (isDataUrl(ref))
            return keptDataUrl(ref.trimmed());
        const PageResource* r = resource(ref, base);
        if (!r)
            return {};
        const QByteArray type = imageType(r->bytes);
        return type.isEmpty() ? QString() : dataUrl(type, r->bytes);
    }
    // What a url() of a stylesheet refers to: an image or a font.
    QString styleUrl(const QString& ref, const QUrl& base)
    {
        if (isDataUrl(ref))
            return keptDataUrl(ref.trimmed());
        const PageResource* r = resource(ref, base);
        if (!r)
            return {};
        QByteArray type = imageType(r->bytes);
        if (type.isEmpty())
            type = fontType(r->bytes);
        return type.isEmpty() ? QString() : dataUrl(type, r->bytes);
    }
    QString srcset(const QString& value, const QUrl& base);
    QString css(const QString& source, const QUrl& base, int depth, bool sheet);
    QString stylesheet(const PageResource& r, int depth)
    {
        const QString text = decodePage(r.bytes, r.type);
        return css(text, QUrl(r.finalUrl), depth, true);
    }

    void element(GumboNode* node, QString& out, int depth);
    void children(GumboNode* node, QString& out, int depth);
    void collectText(GumboNode* node, int depth);
    QString tagName(const GumboElement& e) const;
};

QString Cleaner::tagName(const GumboElement& e) const
{
    if (e.tag != GUMBO_TAG_UNKNOWN) {
        if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
            GumboStringPiece piece = e.original_tag;
            gumbo_tag_from_original_text(&piece);
            if (piece.length) {
                if (const char* svg = gumbo_normalize_svg_tagname(&piece))
                    return fromPiece(svg);
            }
        }
        return fromPiece(gumbo_normalized_tagname(e.tag));
    }
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    QString name = QString::fromUtf8(piece.data, qsizetype(piece.length));
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        if (const char* svg = gumbo_normalize_svg_tagname(&piece))
            name = fromPiece(svg);
    } else {
        name = name.toLower();
    }
    return safeName(name) ? name : QStringLiteral("span");
}

QString Cleaner::srcset(const QString& value, const QUrl& base)
{
    // Candidates: a URL, then descriptors up to a comma outside brackets.
    QStringList kept;
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n) {
        while (i < n && (value[i].isSpace() || value[i] == u','))
            ++i;
        const qsizetype start = i;
        while (i < n && !value[i].isSpace())
            ++i;
        QString url = value.mid(start, i - start);
        bool ended = false;
        while (url.endsWith(u',')) {
            url.chop(1);
            ended = true;
        }
        QString descriptor;
        if (!ended) {
            int paren = 0;
            const qsizetype from = i;
            while (i < n && (paren > 0 || value[i] != u',')) {
                paren += value[i] == u'(' ? 1 : value[i] == u')' ? -1 : 0;
                ++i;
            }
            descriptor = value.mid(from, i - from).simplified();
        }
        if (url.isEmpty())
            continue;
        const QString data = image(url, base);
        if (!data.isEmpty())
            kept << (descriptor.isEmpty() || !safeName(descriptor.remove(u' '))
                         ? data
                         : data + u' ' + descriptor);
    }
    return kept.join(QStringLiteral(", "));
}

QString Cleaner::css(const QString& source, const QUrl& base, int depth, bool sheet)
{
    const QString in = unescapedCss(source);
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    auto identAt = [&](qsizetype i, QLatin1String word) {
        if (i + word.size() > n ||
            QStringView(in).mid(i, word.size()).compare(word, Qt::CaseInsensitive))
            return false;
        return i == 0 || !(in[i - 1].isLetterOrNumber() || in[i - 1] == u'-' || in[i - 1] == u'_');
    };
    auto skipSpace = [&](qsizetype& i) {
        while (i < n && in[i].isSpace())
            ++i;
    };
    // A quoted string from i (at its quote); its text without quotes.
    auto readString = [&](qsizetype& i) {
        const QChar quote = in[i++];
        QString s;
        while (i < n && in[i] != quote && in[i] != u'\n') {
            if (in[i] == u'\\' && i + 1 < n)
                s += in[i++];
            s += in[i++];
        }
        if (i < n && in[i] == quote)
            ++i;
        return s;
    };
    // The argument of url( from i (after the bracket), up to its end.
    auto readUrl = [&](qsizetype& i) {
        skipSpace(i);
        QString url;
        if (i < n && (in[i] == u'"' || in[i] == u'\'')) {
            url = readString(i);
            url.remove(u'\\');
            while (i < n && in[i] != u')')
                ++i;
        } else {
            while (i < n && in[i] != u')')
                url += in[i++];
            url = url.trimmed();
            url.remove(u'\\');
        }
        if (i < n)
            ++i; // the bracket
        return url;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = in[i];
        if (c == u'/' && i + 1 < n && in[i + 1] == u'*') {
            const qsizetype end = in.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
            continue;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype from = i;
            const QString s = readString(i);
            // An address in a string (image-set() takes them) is dropped;
            // a "<" is written as its escape, so that no string can end the
            // style element it stands in ("</style>").
            if (looksLikeAddress(s))
                out += QStringLiteral("\"\"");
            else
                out += QStringView(in)
                           .mid(from, i - from)
                           .toString()
                           .replace(u'<', QStringLiteral("\\3c "));
            continue;
        }
        if (c == u'@' && identAt(i + 1, QLatin1String("import"))) {
            i += 7;
            skipSpace(i);
            QString target;
            if (i < n && (in[i] == u'"' || in[i] == u'\''))
                target = readString(i);
            else if (identAt(i, QLatin1String("url(")))
                i += 4, target = readUrl(i);
            QString media;
            while (i < n && in[i] != u';' && in[i] != u'{' && in[i] != u'}') {
                if (in[i] == u'"' || in[i] == u'\'')
                    media += u'"' + readString(i) + u'"'; // its ";" ends nothing
                else
                    media += in[i++];
            }
            if (i < n && in[i] == u';')
                ++i;
            media = media.simplified();
            if (!sheet || depth >= MaxImportDepth || target.isEmpty())
                continue;
            const QUrl url = base.resolved(QUrl(target));
            if (m_importing.contains(key(url)))
                continue; // an import of itself
            const PageResource* r = resource(target, base);
            if (!r)
                continue;
            m_importing << key(url);
            const QString inner = stylesheet(*r, depth + 1);
            m_importing.removeLast();
            // A media list of plain words keeps the imported rules to it.
            static const QRegularExpression plainMedia(QStringLiteral(R"(^[A-Za-z0-9 (),:.-]*$)"));
            if (!media.isEmpty() && plainMedia.match(media).hasMatch() && !looksLikeAddress(media))
                out += QStringLiteral("@media ") + media + QStringLiteral(" {\n") + inner +
                       QStringLiteral("\n}\n");
            else
                out += inner + u'\n';
            continue;
        }
        if (c == u'\\') {
            // Every escape outside a string was undone above; one found here
            // stands where the two readings part, and goes.
            ++i;
            continue;
        }
        if ((c == u'u' || c == u'U') && identAt(i, QLatin1String("url("))) {
            i += 4;
            const QString url = styleUrl(readUrl(i), base);
            out += QStringLiteral("url(\"") + (url.isEmpty() ? QStringLiteral("data:,") : url) +
                   QStringLiteral("\")");
            continue;
        }
        if (c == u'<') {
            out += QStringLiteral("\\3c ");
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void Cleaner::children(GumboNode* node, QString& out, int depth)
{
    const GumboVector& kids = node->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        auto* child = static_cast<GumboNode*>(kids.data[i]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            out += escaped(fromPiece(child->v.text.text), false);
            break;
        case GUMBO_NODE_ELEMENT:
            element(child, out, depth + 1);
            break;
        default: // comments and templates
            break;
        }
    }
}

void Cleaner::element(GumboNode* node, QString& out, int depth)
{
    if (depth > m_options.maxDepth)
        return;
    const GumboElement& e = node->v.element;
    const QString name = tagName(e);
    const QString lower = name.toLower();
    if (lower == u"script") {
        ++m_out.scripts;
        return;
    }
    if (droppedElements().contains(lower))
        return;
    auto attribute = [&](const char* wanted) -> QString {
        const GumboAttribute* a = gumbo_get_attribute(&e.attributes, wanted);
        return a ? fromPiece(a->value) : QString();
    };
    if (lower == u"meta") {
        // Only a named description of the page stays; the charset is the copy's own.
        if (gumbo_get_attribute(&e.attributes, "http-equiv") ||
            gumbo_get_attribute(&e.attributes, "charset") ||
            !gumbo_get_attribute(&e.attributes, "name"))
            return;
    }
    if (lower == u"link") {
        const QStringList rel = attribute("rel").toLower().split(u' ', Qt::SkipEmptyParts);
        if (!rel.contains(QStringLiteral("stylesheet")) ||
            rel.contains(QStringLiteral("alternate")))
            return;
        const QString href = attribute("href");
        const PageResource* r = href.isEmpty() ? nullptr : resource(href, m_base);
        if (!r)
            return;
        const QString media = attribute("media");
        out += QStringLiteral("<style");
        if (!media.isEmpty() && !looksLikeAddress(media))
            out += QStringLiteral(" media=\"") + escaped(media, true) + u'"';
        m_importing = {key(m_base.resolved(QUrl(href.trimmed())))};
        out += u'>' + stylesheet(*r, 0) + QStringLiteral("</style>");
        m_importing.clear();
        return;
    }
    if ((lower == u"set" || lower.startsWith(QLatin1String("animate"))) &&
        e.tag_namespace == GUMBO_NAMESPACE_SVG &&
        attribute("attributeName").toLower().endsWith(QLatin1String("href")))
        return;
    if (lower == u"style") {
        QString text;
        const GumboVector& kids = e.children;
        for (unsigned i = 0; i < kids.length; ++i) {
            auto* child = static_cast<GumboNode*>(kids.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
                child->type == GUMBO_NODE_CDATA)
                text += fromPiece(child->v.text.text);
        }
        out += u'<' + name + u'>' + css(text, m_base, 0, true) + QStringLiteral("</") + name + u'>';
        return;
    }
    QString tag = name;
    if (lower == u"xmp" || lower == u"plaintext" || lower == u"listing")
        tag = QStringLiteral("pre");
    const bool svgImage =
        e.tag_namespace == GUMBO_NAMESPACE_SVG && (lower == u"image" || lower == u"feimage");
    out += u'<' + tag;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        QString attr = fromPiece(a->name);
        if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK && !attr.contains(u':'))
            attr = QStringLiteral("xlink:") + attr;
        const QString an = attr.toLower();
        QString value = fromPiece(a->value);
        if (!safeName(attr) || an.startsWith(QLatin1String("on")) ||
            droppedAttributes().contains(an))
            continue;
        if (an == u"style") {
            value = css(value, m_base, 0, false);
        } else if (an == u"href" || an == u"xlink:href") {
            if (svgImage)
                value = image(value, m_base);
            else if (!value.trimmed().startsWith(u'#'))
                continue;
        } else if (an == u"src") {
            const bool imageSource =
                lower == u"img" || (lower == u"input" && attribute("type").toLower() == u"image");
            if (!imageSource)
                continue;
            value = image(value, m_base);
        } else if (an == u"srcset" || an == u"imagesrcset") {
            if (lower != u"img" && lower != u"source")
                continue;
            value = srcset(value, m_base);
        } else if (an == u"poster" || an == u"background") {
            value = image(value, m_base);
        } else if (an == u"xmlns" || an.startsWith(QLatin1String("xmlns:"))) {
            continue; // the parser gives the namespaces by place
        } else if (looksLikeAddress(value)) {
            continue;
        }
        if (value.isEmpty() && (an == u"src" || an == u"srcset" || an == u"poster" ||
                                an == u"background" || an.endsWith(QLatin1String("href"))))
            continue;
        out += u' ' + attr;
        if (!value.isEmpty())
            out += QStringLiteral("=\"") + escaped(value, true) + u'"';
    }
    const bool foreign = e.tag_namespace != GUMBO_NAMESPACE_HTML;
    if (!foreign && voidElements().contains(lower)) {
        out += u'>';
        return;
    }
    if (foreign && e.children.length == 0) {
        out += QStringLiteral("/>");
        return;
    }
    out += u'>';
    if (lower == u"head") {
        // The copy's charset and its policy come before anything else.
        out += QStringLiteral("<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-"
                              "Policy\" content=\"") +
               escaped(keptCopyPolicy(), true) + QStringLiteral("\">");
    }
    if (lower == u"body") {
        QString body;
        children(node, body, depth);
        m_out.needsScript = m_out.scripts > 0 && m_text.simplified().size() < 200;
        if (m_out.needsScript)
            out += QStringLiteral(
                "<div role=\"note\" style=\"border:2px solid #a60;background:#fff4e0;color:#000;"
                "padding:6px;margin:4px;font:14px sans-serif\">This page shows its content by "
                "running script, which a kept copy does not do: it is kept as it arrived.</div>");
        out += body;
    } else {
        children(node, out, depth);
    }
    out += QStringLiteral("</") + tag + u'>';
}

void Cleaner::collectText(GumboNode* node, int depth)
{
    if (depth > m_options.maxDepth || node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboElement& e = node->v.element;
    const QString name = fromPiece(gumbo_normalized_tagname(e.tag));
    if (e.tag == GUMBO_TAG_SCRIPT || e.tag == GUMBO_TAG_STYLE || e.tag == GUMBO_TAG_NOSCRIPT ||
        e.tag == GUMBO_TAG_TEMPLATE)
        return;
    if (e.tag == GUMBO_TAG_TITLE) {
        for (unsigned i = 0; i < e.children.length; ++i) {
            auto* child = static_cast<GumboNode*>(e.children.data[i]);
            if (child->type == GUMBO_NODE_TEXT)
                m_out.title += fromPiece(child->v.text.text);
        }
        m_out.title = m_out.title.simplified();
        return;
    }
    const bool block = blockElements().contains(name);
    if (block)
        m_text += u' ';
    for (unsigned i = 0; i < e.children.length; ++i) {
        auto* child = static_cast<GumboNode*>(e.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA)
            m_text += fromPiece(child->v.text.text);
        else if (child->type == GUMBO_NODE_WHITESPACE)
            m_text += u' ';
        else
            collectText(child, depth + 1);
    }
    if (block)
        m_text += u' ';
}

struct Parsed
{
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput* output = nullptr;
    QByteArray utf8;
    explicit Parsed(const QString& page) : utf8(page.toUtf8())
    {
        options.max_errors = 0;
        output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    }
    ~Parsed() { gumbo_destroy_output(&options, output); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
};

CleanedPage Cleaner::run(const QString& page)
{
    Parsed parsed(page);
    // The text first: whether the page needs script is told by it.
    collectText(parsed.output->root, 0);
    m_out.text = m_text.simplified();
    QString html = QStringLiteral("<!DOCTYPE html>\n");
    element(parsed.output->root, html, 0);
    m_out.html = html.toUtf8();
    return std::move(m_out);
}

QString Cleaner::textOnly(const QString& page)
{
    Parsed parsed(page);
    collectText(parsed.output->root, 0);
    return m_text.simplified();
}

} // namespace

QString keptCopyPolicy()
{
    return QStringLiteral("default-src 'none'; script-src 'none'; object-src 'none'; "
                          "frame-src 'none'; connect-src 'none'; img-src data:; "
                          "style-src 'unsafe-inline' data:; font-src data:; media-src data:; "
                          "form-action 'none'; base-uri 'none'");
}

QString decodePage(const QByteArray& bytes, const QByteArray& contentType)
{
    static const QRegularExpression charset(
        QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromUtf8(bytes);
}

bool looksBinary(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(4096);
    if (head.startsWith("\xef\xbb\xbf") || head.startsWith("\xff\xfe") ||
        head.startsWith("\xfe\xff"))
        return false; // a byte-order mark: text in UTF-8 or UTF-16
    int control = 0;
    for (char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        control += u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f';
    }
    return control * 20 > head.size();
}

CleanedPage cleanPage(const QString& page, const QUrl& base,
                      const QHash<QString, PageResource>& resources,
                      const PageCleanOptions& options)
{
    return Cleaner(base, resources, options).run(page);
}

QString pageText(const QString& page)
{
    const QHash<QString, PageResource> none;
    return Cleaner({}, none, {}).textOnly(page);
}

} // namespace koral
