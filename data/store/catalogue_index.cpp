#include "data/store/catalogue_index.h"

#include "data/search_index.h"
#include "data/store/stored_form.h"

#include <algorithm>

namespace koral {

namespace {

// The spans of a text's words: runs of letters, digits and their marks.
std::vector<std::pair<qsizetype, qsizetype>> wordSpans(const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const QChar::Category cat = QChar::category(c);
        const bool inWord = QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
                            cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            spans.emplace_back(start, i);
            start = -1;
        }
        i += width - 1;
    }
    if (start >= 0)
        spans.emplace_back(start, text.size());
    return spans;
}

bool matchesTerm(const QString& word, const QStringList& terms)
{
    for (const QString& t : terms)
        if (t.endsWith(u'*') ? word.startsWith(QStringView(t).chopped(1)) : word == t)
            return true;
    return false;
}

// The words around a text's first match, the matches marked as the index's
// own snippet marks them; empty when the text holds none (but with
// anyway, its first words).
QString snippetOfText(const QString& text, const QStringList& terms, bool anyway)
{
    const auto spans = wordSpans(text);
    const qsizetype n = qsizetype(spans.size());
    std::vector<bool> hit(spans.size());
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        hit[size_t(i)] =
            matchesTerm(searchWords(text.mid(spans[size_t(i)].first,
                                             spans[size_t(i)].second - spans[size_t(i)].first)),
                        terms);
        if (hit[size_t(i)] && first < 0)
            first = i;
    }
    if (n == 0 || (first < 0 && !anyway))
        return {};
    const qsizetype start =
        std::max<qsizetype>(0, std::min<qsizetype>(first - 2, n - HitSnippetWords));
    const qsizetype end = std::min<qsizetype>(n, start + HitSnippetWords);
    QString out = start > 0 ? QStringLiteral("…") : QString();
    qsizetype at = spans[size_t(start)].first;
    for (qsizetype i = start; i < end; ++i) {
        const auto [from, to] = spans[size_t(i)];
        out += text.mid(at, from - at);
        if (hit[size_t(i)])
            out += QChar(HitStart) + text.mid(from, to - from) + QChar(HitEnd);
        else
            out += text.mid(from, to - from);
        at = to;
    }
    if (end < n)
        out += QStringLiteral("…");
    return out;
}

} // namespace

// The words around the first match of each text that holds one, in the
// order of the texts, so that words found in different fields all show.
// Without a match anywhere (a phrase of no words), the first words.
QString searchSnippet(const QStringList& texts, const QStringList& terms)
{
    QStringList parts;
    for (const QString& text : texts)
        if (const QString part = snippetOfText(text, terms, false); !part.isEmpty())
            parts << part.simplified();
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" | "));
    for (const QString& text : texts)
        if (const QString part = snippetOfText(text, terms, true); !part.isEmpty())
            return part;
    return {};
}

// The column of the key that starts with the ID field (its folded text);
// empty when no key does.
QString idKeyColumn(const FileDecl& decl, const char* idField)
{
    for (const KeyDecl& k : decl.keys)
        if (!k.components.empty() && qstricmp(k.components.front(), idField) == 0)
            return keyIndexColumns(decl, k).value(0);
    return {};
}

CatalogueIndex::~CatalogueIndex() = default;

QString SearchHit::kind() const
{
    return QLatin1String(searchSources()[size_t(source)].kind);
}

QString SearchHit::label() const
{
    return QLatin1String(searchSources()[size_t(source)].label);
}

QString SearchHit::form() const
{
    return QLatin1String(searchSources()[size_t(source)].form);
}

} // namespace koral
