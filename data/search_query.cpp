#include "data/search_query.h"

#include <vector>

namespace koral {

namespace {

constexpr int MaxDepth = 32;

struct Token
{
    enum Kind
    {
        Text, // a word or a phrase
        And,
        Or,
        Not,
        Open,
        Close,
    };
    Kind kind;
    QString text = {};
    bool prefix = false;
};

bool findable(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

QString tokenize(QString in, std::vector<Token>& out)
{
    // Control characters (a pasted tab or NUL) separate words as blanks do.
    for (QChar& c : in)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    int i = 0;
    const int n = int(in.size());
    auto star = [&] {
        bool prefix = false;
        while (i < n && in[i] == u'*') {
            prefix = true;
            ++i;
        }
        return prefix;
    };
    while (i < n) {
        const QChar c = in[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            const int close = int(in.indexOf(u'"', i + 1));
            if (close < 0)
                return QStringLiteral("A quote is not closed: end the phrase with a second \".");
            const QString phrase = in.mid(i + 1, close - i - 1);
            i = close + 1;
            out.push_back({Token::Text, phrase, star()});
        } else if (c == u'(') {
            out.push_back({Token::Open});
            ++i;
        } else if (c == u')') {
            out.push_back({Token::Close});
            ++i;
        } else {
            const int start = i;
            while (i < n && !in[i].isSpace() && in[i] != u'"' && in[i] != u'(' && in[i] != u')')
                ++i;
            QString word = in.mid(start, i - start);
            bool prefix = false;
            while (word.endsWith(u'*')) {
                word.chop(1);
                prefix = true;
            }
            if (word.isEmpty())
                return QStringLiteral("A * goes right after the start of a word, as in: garden*");
            if (!prefix && word == u"AND")
                out.push_back({Token::And});
            else if (!prefix && word == u"OR")
                out.push_back({Token::Or});
            else if (!prefix && word == u"NOT")
                out.push_back({Token::Not});
            else if (findable(word))
                out.push_back({Token::Text, word, prefix});
            // Marks alone ("-", "&") hold no word to find.
        }
    }
    return {};
}

// Written out flat, as the index reads its operators (NOT before AND before
// OR, as here): only the user's own parentheses nest.
class Parser
{
public:
    explicit Parser(const std::vector<Token>& tokens) : m_tokens(tokens) {}

    QString parse(QString* match)
    {
        if (m_tokens.empty())
            return {};
        *match = orExpr(0);
        if (m_error.isEmpty() && m_at < m_tokens.size())
            fail(m_tokens[m_at].kind == Token::Close
                     ? QStringLiteral("A closing parenthesis has no opening one.")
                     : operatorText(m_tokens[m_at].kind) +
                           QStringLiteral(" needs something to find on each side."));
        return m_error;
    }

private:
    const std::vector<Token>& m_tokens;
    size_t m_at = 0;
    QString m_error;

    static QString operatorText(Token::Kind kind)
    {
        switch (kind) {
        case Token::And:
            return QStringLiteral("AND");
        case Token::Or:
            return QStringLiteral("OR");
        case Token::Not:
            return QStringLiteral("NOT");
        default:
            return {};
        }
    }

    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    bool at(Token::Kind kind) const
    {
        return m_at < m_tokens.size() && m_tokens[m_at].kind == kind;
    }
    bool atOperand() const { return at(Token::Text) || at(Token::Open); }

    QString orExpr(int depth)
    {
        QString left = andExpr(depth);
        while (m_error.isEmpty() && at(Token::Or)) {
            ++m_at;
            const QString right = andExpr(depth);
            left += QStringLiteral(" OR ") + right;
        }
        return left;
    }

    QString andExpr(int depth)
    {
        QString left = notExpr(depth);
        while (m_error.isEmpty() && (at(Token::And) || atOperand())) {
            if (at(Token::And))
                ++m_at;
            const QString right = notExpr(depth);
            left += QStringLiteral(" AND ") + right;
        }
        return left;
    }

    QString notExpr(int depth)
    {
        QString left = primary(depth);
        while (m_error.isEmpty() && at(Token::Not)) {
            ++m_at;
            const QString right = primary(depth);
            left += QStringLiteral(" NOT ") + right;
        }
        return left;
    }

    QString primary(int depth)
    {
        if (!m_error.isEmpty())
            return {};
        if (m_at >= m_tokens.size()) {
            const Token::Kind last = m_tokens.back().kind;
            fail(last == Token::Open
                     ? QStringLiteral("A parenthesis is not closed.")
                     : operatorText(last) +
                           QStringLiteral(" needs something to find on each side."));
            return {};
        }
        const Token& t = m_tokens[m_at];
        switch (t.kind) {
        case Token::Text: {
            ++m_at;
            QString quotedText = t.text;
            quotedText.replace(u'"', QStringLiteral("\"\""));
            return u'"' + quotedText + u'"' + (t.prefix ? QStringLiteral("*") : QString());
        }
        case Token::Open: {
            if (depth >= MaxDepth) {
                fail(QStringLiteral("The query nests too many parentheses."));
                return {};
            }
            ++m_at;
            if (at(Token::Close)) {
                fail(QStringLiteral("The parentheses hold nothing to find."));
                return {};
            }
            const QString inner = orExpr(depth + 1);
            if (!m_error.isEmpty())
                return {};
            if (!at(Token::Close)) {
                fail(QStringLiteral("A parenthesis is not closed."));
                return {};
            }
            ++m_at;
            return u'(' + inner + u')';
        }
        case Token::Close:
            fail(QStringLiteral("A closing parenthesis has no opening one."));
            return {};
        case Token::Not:
            fail(QStringLiteral("NOT needs something to find before it, as in: garden NOT roses"));
            return {};
        default:
            fail(operatorText(t.kind) + QStringLiteral(" needs something to find on each side."));
            return {};
        }
    }
};

} // namespace

SearchQuery parseSearchQuery(const QString& text)
{
    SearchQuery q;
    std::vector<Token> tokens;
    q.message = tokenize(text, tokens);
    if (!q.ok())
        return q;
    q.message = Parser(tokens).parse(&q.match);
    if (!q.ok())
        q.match.clear();
    return q;
}

} // namespace koral
