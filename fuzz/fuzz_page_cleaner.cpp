// The page cleaner: any bytes, as a page and as the stylesheets and images
// it refers to, are parsed and cleaned without a crash or a hang, and the
// copy holds nothing that runs or calls out: read again, it has no script,
// frame, object, base or handler, every address left in it is a data: URL,
// and cleaning it once more wants nothing fetched.
#include "fuzz_input.h"

#include "catalog/page_cleaner.h"

#include <gumbo.h>
#include <QRegularExpression>

using namespace koral;

namespace {

bool remote(const QString& value)
{
    static const QRegularExpression address(
        QStringLiteral(R"(://|^\s*//|^\s*(https?|ftp|file|javascript|vbscript):)"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(value).hasMatch();
}

// Every url() of a stylesheet or a style attribute names a data: URL. The
// text is read as a stylesheet reads it: strings skipped (they end at their
// quote or a line end), a url() only where a name does not go on before it.
void checkStyle(const QString& css)
{
    const qsizetype n = css.size();
    auto skipString = [&](qsizetype& i) {
        const QChar quote = css[i++];
        QString text;
        while (i < n && css[i] != quote && css[i] != u'\n') {
            if (css[i] == u'\\' && i + 1 < n)
                text += css[i++];
            text += css[i++];
        }
        if (i < n && css[i] == quote)
            ++i;
        return text;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = css[i];
        if (c == u'"' || c == u'\'') {
            skipString(i);
            continue;
        }
        const bool named = i > 0 && (css[i - 1].isLetterOrNumber() || css[i - 1] == u'-' ||
                                     css[i - 1] == u'_' || css[i - 1] == u'\\');
        if (!named &&
            QStringView(css).mid(i, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0) {
            i += 4;
            while (i < n && css[i].isSpace())
                ++i;
            QString target;
            if (i < n && (css[i] == u'"' || css[i] == u'\''))
                target = skipString(i);
            else
                while (i < n && css[i] != u')' && !css[i].isSpace())
                    target += css[i++];
            target = target.trimmed();
            FUZZ_CHECK(target.isEmpty() || target.startsWith(QLatin1String("data:")) ||
                           !remote(target),
                       QStringLiteral("url(") + target.left(200));
            continue;
        }
        ++i;
    }
}

void check(GumboNode* node, int depth)
{
    if (node->type != GUMBO_NODE_ELEMENT || depth > 300)
        return;
    const GumboElement& e = node->v.element;
    for (GumboTag banned : {GUMBO_TAG_SCRIPT, GUMBO_TAG_IFRAME, GUMBO_TAG_FRAME, GUMBO_TAG_OBJECT,
                            GUMBO_TAG_EMBED, GUMBO_TAG_BASE, GUMBO_TAG_APPLET, GUMBO_TAG_FRAMESET})
        FUZZ_CHECK(
            e.tag != banned,
            QStringLiteral("element %1 kept").arg(QLatin1String(gumbo_normalized_tagname(e.tag))));
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const QString name = QString::fromUtf8(a->name).toLower();
        const QString value = QString::fromUtf8(a->value);
        FUZZ_CHECK(!name.startsWith(QLatin1String("on")), QStringLiteral("handler ") + name);
        FUZZ_CHECK(name != u"action" && name != u"formaction" && name != u"srcdoc",
                   QStringLiteral("attribute ") + name);
        if (name == u"http-equiv")
            FUZZ_CHECK(
                value.compare(QLatin1String("Content-Security-Policy"), Qt::CaseInsensitive) == 0,
                QStringLiteral("http-equiv ") + value);
        if (name == u"style")
            checkStyle(value);
        else if (!value.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            FUZZ_CHECK(!remote(value), name + QStringLiteral(" = ") + value.left(200));
    }
    for (unsigned i = 0; i < e.children.length; ++i) {
        auto* child = static_cast<GumboNode*>(e.children.data[i]);
        if (e.tag == GUMBO_TAG_STYLE && child->type == GUMBO_NODE_TEXT)
            checkStyle(QString::fromUtf8(child->v.text.text));
        check(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first half is the page, the second every resource it asks for.
    const size_t half = size / 2;
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(half));
    const QByteArray resource(reinterpret_cast<const char*>(data) + half, qsizetype(size - half));
    const QUrl base(QStringLiteral("http://fuzz.example/dir/page.html"));
    QHash<QString, PageResource> resources;
    CleanedPage copy;
    for (int round = 0; round < 4; ++round) {
        copy = cleanPage(decodePage(page, {}), base, resources);
        if (copy.wanted.isEmpty())
            break;
        for (const QString& url : copy.wanted)
            resources.insert(url, {true, resource, "text/css", url});
    }
    // Read again as a browser reads it.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* out =
        gumbo_parse_with_options(&options, copy.html.constData(), size_t(copy.html.size()));
    check(out->root, 0);
    gumbo_destroy_output(&options, out);
    const QString html = QString::fromUtf8(copy.html);
    FUZZ_CHECK(html.contains(QLatin1String("Content-Security-Policy")),
               QStringLiteral("no policy"));
    const QStringList more = cleanPage(html, base, {}).wanted;
    FUZZ_CHECK(more.isEmpty(), QStringLiteral("the copy asks for ") + more.join(u' ').left(300));
    return 0;
}
