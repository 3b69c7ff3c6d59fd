#include "data/expression.h"

#include "data/key_collation.h"
#include "data/record_buffer.h"

#include <cmath>
#include <limits>
#include <QRegularExpression>

namespace koral {

// ---------------------------------------------------------------- scopes

void Bindings::push()
{
    m_frames.emplace_back();
}

bool Bindings::pop()
{
    if (m_frames.empty())
        return false;
    m_frames.pop_back();
    return true;
}

void Bindings::bind(const QString& name, const QVariant& value)
{
    bind(name, Getter([value] { return value; }));
}

void Bindings::bind(const QString& name, Getter getter)
{
    if (m_frames.empty())
        push();
    m_frames.back().insert(name.toUpper(), std::move(getter));
}

std::optional<QVariant> Bindings::lookup(const QString& name) const
{
    const QString key = name.toUpper();
    for (auto frame = m_frames.rbegin(); frame != m_frames.rend(); ++frame) {
        const auto it = frame->constFind(key);
        if (it != frame->cend())
            return (*it) ? (*it)() : QVariant();
    }
    return std::nullopt;
}

std::optional<QVariant> ChainedScope::lookup(const QString& name) const
{
    for (const ExpressionScope* scope : m_scopes)
        if (scope)
            if (auto value = scope->lookup(name))
                return value;
    return std::nullopt;
}

std::optional<QVariant> BufferScope::lookup(const QString& name) const
{
    QString prefix, bare;
    if (!NameRegistry::split(name, &prefix, &bare))
        return std::nullopt;
    for (const RecordBuffer* buffer : m_buffers) {
        const FileDecl& decl = buffer->decl();
        if (prefix.compare(QLatin1String(decl.prefix), Qt::CaseInsensitive) != 0)
            continue;
        if (const int f = decl.fieldIndex(bare); f >= 0) {
            // Exact decimals take part in expressions as numbers.
            if (decl.fields[size_t(f)].type == FieldType::Decimal)
                return buffer->decimal(f).toDouble();
            return buffer->fieldValue(f);
        }
        if (const int m = decl.memoIndex(bare); m >= 0)
            return buffer->memo(m);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- values

namespace {

struct Value
{
    enum Kind
    {
        Text,
        Int,
        Real
    };
    Kind kind = Text;
    QString text;
    qint64 i = 0;
    double d = 0;

    static Value ofText(QString s) { return {Text, std::move(s), 0, 0}; }
    static Value ofInt(qint64 v) { return {Int, {}, v, 0}; }
    static Value ofReal(double v) { return {Real, {}, 0, v}; }
    static Value ofBool(bool b) { return ofInt(b ? 1 : 0); }

    bool isNumber() const { return kind != Text; }
    double real() const { return kind == Int ? double(i) : d; }
};

Value fromVariant(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
        return Value::ofInt(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return Value::ofInt(v.toLongLong());
        return Value::ofReal(v.toDouble());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value::ofReal(v.toDouble());
    default:
        return Value::ofText(v.toString());
    }
}

QVariant toVariant(const Value& v)
{
    switch (v.kind) {
    case Value::Int:
        return QVariant(v.i);
    case Value::Real:
        return QVariant(v.d);
    case Value::Text:
        break;
    }
    return QVariant(v.text);
}

QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

QString numberText(const Value& v)
{
    if (v.kind == Value::Int)
        return QString::number(v.i);
    return QString::number(v.d, 'g', 15);
}

QString textOf(const Value& v)
{
    return v.kind == Value::Text ? v.text : numberText(v);
}

// A text that reads as a number: optional sign, digits with at most one point,
// blanks around it. A blank text reads as 0.
std::optional<Value> readNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Value::ofInt(0);
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    if (!t.contains(u'.')) {
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return Value::ofInt(i);
    }
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Value::ofReal(d);
}

int compareNumbers(const Value& a, const Value& b)
{
    if (a.kind == Value::Int && b.kind == Value::Int)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.real(), y = b.real();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareValues(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber())
        return compareNumbers(a, b);
    if (a.isNumber() || b.isNumber()) {
        const Value& text = a.isNumber() ? b : a;
        if (const auto n = readNumber(text.text))
            return a.isNumber() ? compareNumbers(a, *n) : compareNumbers(*n, b);
    }
    const int c = clipped(textOf(a)).compare(clipped(textOf(b)));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool truthOf(const Value& v)
{
    if (v.kind == Value::Int)
        return v.i != 0;
    if (v.kind == Value::Real)
        return v.d != 0;
    return !clipped(v.text).isEmpty();
}

// ---------------------------------------------------------------- functions

enum class Function
{
    Upper,
    Lower,
    Clip,
    Len,
    Sub,
    InString,
    Int,
    Abs
};

struct FunctionInfo
{
    const char* name;
    Function id;
    int minArgs;
    int maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Function::Upper, 1, 1}, {"LOWER", Function::Lower, 1, 1},
    {"CLIP", Function::Clip, 1, 1},   {"LEN", Function::Len, 1, 1},
    {"SUB", Function::Sub, 3, 3},     {"INSTRING", Function::InString, 2, 4},
    {"INT", Function::Int, 1, 1},     {"ABS", Function::Abs, 1, 1},
};

const FunctionInfo* findFunction(const QString& upperName)
{
    for (const FunctionInfo& f : kFunctions)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

enum class Op
{
    Or,
    And,
    Not,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Concat,
    Add,
    Sub,
    Mul,
    Div,
    Neg,
};

} // namespace

// ---------------------------------------------------------------- tree

struct Expression::Node
{
    enum Kind
    {
        Constant,
        Name,
        Unary,
        Binary,
        Call
    };
    Kind kind = Constant;
    Value value;                         // Constant
    QString name;                        // Name: upper case
    Op op = Op::Or;                      // Unary, Binary
    Function function = Function::Upper; // Call
    std::vector<std::unique_ptr<Node>> args;
    int depth = 1;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

// Deeper trees and deeper nesting (parentheses, calls, NOT, signs) are
// refused, so that parsing and evaluation cannot exhaust the stack.
constexpr int kMaxDepth = 1000;
constexpr int kMaxNesting = 100;

struct Token
{
    enum Kind
    {
        End,
        Number,
        Text,
        Name,
        Keyword,
        Symbol
    };
    Kind kind = End;
    QString text; // Name, Keyword: upper case; Symbol: the operator
    Value value;  // Number, Text
    qsizetype pos = 0;
    qsizetype length = 0; // in the source text
};

class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    NodePtr parse(QString* error)
    {
        NodePtr root;
        if (lex()) {
            if (m_tokens.size() == 1) {
                fail(0, QStringLiteral("The expression is empty"));
            } else {
                root = parseOr();
                if (root && current().kind != Token::End)
                    root = unexpected();
            }
        }
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return nullptr;
        }
        return root;
    }

private:
    const QString& m_text;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    int m_nesting = 0;
    QString m_error;

    // Counts one level of nesting while a nested part is parsed.
    struct Nest
    {
        Parser& parser;
        explicit Nest(Parser& p) : parser(p) { ++parser.m_nesting; }
        ~Nest() { --parser.m_nesting; }
        bool tooDeep() const { return parser.m_nesting > kMaxNesting; }
    };
    NodePtr tooDeep(qsizetype pos)
    {
        return fail(pos, QStringLiteral("The expression is nested too deeply"));
    }

    NodePtr fail(qsizetype pos, const QString& what)
    {
        if (m_error.isEmpty())
            m_error = what + QStringLiteral(" at position %1").arg(pos + 1);
        return nullptr;
    }

    const Token& current() const { return m_tokens[m_at]; }
    bool isSymbol(const char* s) const
    {
        return current().kind == Token::Symbol && current().text == QLatin1String(s);
    }
    bool isKeyword(const char* s) const
    {
        return current().kind == Token::Keyword && current().text == QLatin1String(s);
    }

    NodePtr unexpected()
    {
        const Token& t = current();
        if (t.kind == Token::End)
            return fail(t.pos, QStringLiteral("The expression ends too early"));
        return fail(t.pos,
                    QStringLiteral("Unexpected \"%1\"").arg(m_text.mid(t.pos, t.length).left(20)));
    }

    static bool nameStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
    static bool namePart(QChar c)
    {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u':';
    }

    bool lex()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (true) {
            while (i < n && m_text[i].isSpace())
                ++i;
            Token t;
            t.pos = i;
            if (i >= n) {
                m_tokens.push_back(t);
                return true;
            }
            const QChar c = m_text[i];
            if (c.isDigit() || (c == u'.' && i + 1 < n && m_text[i + 1].isDigit())) {
                qsizetype j = i;
                while (j < n && m_text[j].isDigit())
                    ++j;
                if (j < n && m_text[j] == u'.') {
                    ++j;
                    while (j < n && m_text[j].isDigit())
                        ++j;
                }
                const auto number = readNumber(m_text.mid(i, j - i));
                if (!number) {
                    fail(i, QStringLiteral("Bad number"));
                    return false;
                }
                t.kind = Token::Number;
                t.value = *number;
                i = j;
            } else if (c == u'\'' || c == u'"') {
                // A quote inside is written twice.
                QString s;
                qsizetype j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_text[j] == c) {
                        if (j + 1 < n && m_text[j + 1] == c) {
                            s += c;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    s += m_text[j++];
                }
                if (!closed) {
                    fail(i, QStringLiteral("Text without its closing quote"));
                    return false;
                }
                t.kind = Token::Text;
                t.value = Value::ofText(s);
                i = j;
            } else if (nameStart(c)) {
                qsizetype j = i;
                while (j < n && namePart(m_text[j]))
                    ++j;
                t.text = m_text.mid(i, j - i).toUpper();
                if (t.text.endsWith(u':')) {
                    fail(i, QStringLiteral("Incomplete name \"%1\"").arg(m_text.mid(i, j - i)));
                    return false;
                }
                const bool keyword = t.text == u"AND" || t.text == u"OR" || t.text == u"NOT";
                t.kind = keyword ? Token::Keyword : Token::Name;
                i = j;
            } else {
                static const char* const symbols[] = {"<>", "<=", ">=", "=", "<", ">", "+",
                                                      "-",  "*",  "/",  "&", "(", ")", ","};
                for (const char* s : symbols) {
                    if (QStringView(m_text).mid(i).startsWith(QLatin1String(s))) {
                        t.kind = Token::Symbol;
                        t.text = QLatin1String(s);
                        break;
                    }
                }
                if (t.kind != Token::Symbol) {
                    fail(i, QStringLiteral("Unexpected \"%1\"").arg(c));
                    return false;
                }
                i += t.text.size();
            }
            t.length = i - t.pos;
            m_tokens.push_back(t);
        }
    }

    NodePtr make(Node::Kind kind, Op op, std::vector<NodePtr> args, qsizetype pos)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->op = op;
        int depth = 0;
        for (const NodePtr& a : args)
            depth = std::max(depth, a->depth);
        node->depth = depth + 1;
        node->args = std::move(args);
        if (node->depth > kMaxDepth)
            return tooDeep(pos);
        return node;
    }

    NodePtr binary(Op op, NodePtr left, NodePtr right, qsizetype pos)
    {
        if (!left || !right)
            return nullptr;
        std::vector<NodePtr> args;
        args.push_back(std::move(left));
        args.push_back(std::move(right));
        return make(Node::Binary, op, std::move(args), pos);
    }

    NodePtr unary(Op op, NodePtr operand, qsizetype pos)
    {
        if (!operand)
            return nullptr;
        std::vector<NodePtr> args;
        args.push_back(std::move(operand));
        return make(Node::Unary, op, std::move(args), pos);
    }

    // Binary operators by level, loosest first; all associate to the left.
    // NOT stands between AND and the comparisons.
    struct BinaryOp
    {
        Token::Kind kind;
        const char* text;
        Op op;
    };
    static constexpr int kLevels = 6;
    static constexpr int kAndLevel = 1;

    const BinaryOp* matchOperator(int level) const
    {
        static const std::vector<BinaryOp> levels[kLevels] = {
            {{Token::Keyword, "OR", Op::Or}},
            {{Token::Keyword, "AND", Op::And}},
            {{Token::Symbol, "=", Op::Eq},
             {Token::Symbol, "<>", Op::Ne},
             {Token::Symbol, "<", Op::Lt},
             {Token::Symbol, ">", Op::Gt},
             {Token::Symbol, "<=", Op::Le},
             {Token::Symbol, ">=", Op::Ge}},
            {{Token::Symbol, "&", Op::Concat}},
            {{Token::Symbol, "+", Op::Add}, {Token::Symbol, "-", Op::Sub}},
            {{Token::Symbol, "*", Op::Mul}, {Token::Symbol, "/", Op::Div}},
        };
        for (const BinaryOp& b : levels[level])
            if (current().kind == b.kind && current().text == QLatin1String(b.text))
                return &b;
        return nullptr;
    }

    NodePtr operand(int level)
    {
        if (level == kAndLevel)
            return parseNot();
        if (level + 1 == kLevels)
            return parseUnary();
        return parseBinary(level + 1);
    }

    NodePtr parseBinary(int level)
    {
        NodePtr left = operand(level);
        while (left) {
            const BinaryOp* b = matchOperator(level);
            if (!b)
                break;
            const qsizetype pos = current().pos;
            ++m_at;
            left = binary(b->op, std::move(left), operand(level), pos);
        }
        return left;
    }

    NodePtr parseOr() { return parseBinary(0); }

    NodePtr parseNot()
    {
        if (isKeyword("NOT")) {
            const qsizetype pos = current().pos;
            const Nest nest(*this);
            if (nest.tooDeep())
                return tooDeep(pos);
            ++m_at;
            return unary(Op::Not, parseNot(), pos);
        }
        return parseBinary(kAndLevel + 1);
    }

    NodePtr parseUnary()
    {
        if (isSymbol("-") || isSymbol("+")) {
            const bool minus = isSymbol("-");
            const qsizetype pos = current().pos;
            const Nest nest(*this);
            if (nest.tooDeep())
                return tooDeep(pos);
            ++m_at;
            NodePtr operand = parseUnary();
            return minus ? unary(Op::Neg, std::move(operand), pos) : std::move(operand);
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        const Token t = current();
        switch (t.kind) {
        case Token::Number:
        case Token::Text: {
            ++m_at;
            auto node = std::make_unique<Node>();
            node->kind = Node::Constant;
            node->value = t.value;
            return node;
        }
        case Token::Name: {
            ++m_at;
            if (isSymbol("("))
                return parseCall(t);
            auto node = std::make_unique<Node>();
            node->kind = Node::Name;
            node->name = t.text;
            return node;
        }
        case Token::Symbol:
            if (t.text == u"(") {
                const Nest nest(*this);
                if (nest.tooDeep())
                    return tooDeep(t.pos);
                ++m_at;
                NodePtr inner = parseOr();
                if (!inner)
                    return nullptr;
                if (!isSymbol(")"))
                    return fail(current().pos, QStringLiteral("Missing \")\""));
                ++m_at;
                return inner;
            }
            break;
        default:
            break;
        }
        return unexpected();
    }

    NodePtr parseCall(const Token& name)
    {
        const FunctionInfo* info = findFunction(name.text);
        if (!info)
            return fail(name.pos, QStringLiteral("Unknown function \"%1\"").arg(name.text));
        const Nest nest(*this);
        if (nest.tooDeep())
            return tooDeep(name.pos);
        ++m_at; // "("
        std::vector<NodePtr> args;
        if (!isSymbol(")")) {
            while (true) {
                NodePtr arg = parseOr();
                if (!arg)
                    return nullptr;
                args.push_back(std::move(arg));
                if (isSymbol(",")) {
                    ++m_at;
                    continue;
                }
                break;
            }
        }
        if (!isSymbol(")"))
            return fail(current().pos, QStringLiteral("Missing \")\""));
        ++m_at;
        const int count = int(args.size());
        if (count < info->minArgs || count > info->maxArgs) {
            const QString wanted =
                info->minArgs == info->maxArgs
                    ? QString::number(info->minArgs)
                    : QStringLiteral("%1 to %2").arg(info->minArgs).arg(info->maxArgs);
            return fail(name.pos, QStringLiteral("%1 takes %2 argument(s), not %3")
                                      .arg(name.text, wanted)
                                      .arg(count));
        }
        NodePtr node = make(Node::Call, Op::Or, std::move(args), name.pos);
        if (node)
            node->function = info->id;
        return node;
    }
};

// ---------------------------------------------------------------- evaluation

class Evaluator
{
public:
    Evaluator(const ExpressionScope& scope) : m_scope(scope) {}

    std::optional<Value> eval(const Node& n)
    {
        switch (n.kind) {
        case Node::Constant:
            return n.value;
        case Node::Name: {
            const auto v = m_scope.lookup(n.name);
            if (!v)
                return fail(QStringLiteral("Unknown name \"%1\"").arg(n.name));
            return fromVariant(*v);
        }
        case Node::Unary:
            return unary(n);
        case Node::Binary:
            return binary(n);
        case Node::Call:
            return call(n);
        }
        return std::nullopt;
    }

    QString error;

private:
    const ExpressionScope& m_scope;

    std::nullopt_t fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
        return std::nullopt;
    }

    std::optional<Value> number(const Value& v)
    {
        if (v.isNumber())
            return v;
        if (auto n = readNumber(v.text))
            return n;
        return fail(QStringLiteral("\"%1\" is not a number").arg(v.text.left(40)));
    }

    std::optional<Value> numberArg(const Node& n, size_t i)
    {
        const auto v = eval(*n.args[i]);
        if (!v)
            return std::nullopt;
        return number(*v);
    }

    std::optional<qint64> integer(const Value& value)
    {
        const auto v = number(value);
        if (!v)
            return std::nullopt;
        if (v->kind == Value::Int)
            return v->i;
        if (!std::isfinite(v->d) || std::fabs(v->d) > 9e15)
            return fail(QStringLiteral("A number is out of range"));
        return qint64(std::trunc(v->d));
    }

    std::optional<Value> unary(const Node& n)
    {
        if (n.op == Op::Not) {
            const auto v = eval(*n.args[0]);
            if (!v)
                return std::nullopt;
            return Value::ofBool(!truthOf(*v));
        }
        const auto v = numberArg(n, 0);
        if (!v)
            return std::nullopt;
        if (v->kind == Value::Int && v->i != std::numeric_limits<qint64>::min())
            return Value::ofInt(-v->i);
        return Value::ofReal(-v->real());
    }

    std::optional<Value> binary(const Node& n)
    {
        if (n.op == Op::And || n.op == Op::Or) {
            const auto a = eval(*n.args[0]);
            if (!a)
                return std::nullopt;
            const bool left = truthOf(*a);
            if (n.op == Op::And ? !left : left)
                return Value::ofBool(left);
            const auto b = eval(*n.args[1]);
            if (!b)
                return std::nullopt;
            return Value::ofBool(truthOf(*b));
        }
        const auto a = eval(*n.args[0]);
        if (!a)
            return std::nullopt;
        const auto b = eval(*n.args[1]);
        if (!b)
            return std::nullopt;
        switch (n.op) {
        case Op::Eq:
            return Value::ofBool(compareValues(*a, *b) == 0);
        case Op::Ne:
            return Value::ofBool(compareValues(*a, *b) != 0);
        case Op::Lt:
            return Value::ofBool(compareValues(*a, *b) < 0);
        case Op::Gt:
            return Value::ofBool(compareValues(*a, *b) > 0);
        case Op::Le:
            return Value::ofBool(compareValues(*a, *b) <= 0);
        case Op::Ge:
            return Value::ofBool(compareValues(*a, *b) >= 0);
        case Op::Concat:
            return Value::ofText(textOf(*a) + textOf(*b));
        default:
            return arithmetic(n.op, *a, *b);
        }
    }

    std::optional<Value> arithmetic(Op op, const Value& av, const Value& bv)
    {
        const auto a = number(av);
        if (!a)
            return std::nullopt;
        const auto b = number(bv);
        if (!b)
            return std::nullopt;
        if (op == Op::Div) {
            if (b->real() == 0)
                return fail(QStringLiteral("Division by zero"));
            if (a->kind == Value::Int && b->kind == Value::Int && b->i != -1 && a->i % b->i == 0)
                return Value::ofInt(a->i / b->i);
            return Value::ofReal(a->real() / b->real());
        }
        if (a->kind == Value::Int && b->kind == Value::Int) {
            qint64 r = 0;
            bool overflow = false;
            switch (op) {
            case Op::Add:
                overflow = __builtin_add_overflow(a->i, b->i, &r);
                break;
            case Op::Sub:
                overflow = __builtin_sub_overflow(a->i, b->i, &r);
                break;
            default:
                overflow = __builtin_mul_overflow(a->i, b->i, &r);
                break;
            }
            if (!overflow)
                return Value::ofInt(r);
        }
        const double x = a->real(), y = b->real();
        switch (op) {
        case Op::Add:
            return Value::ofReal(x + y);
        case Op::Sub:
            return Value::ofReal(x - y);
        default:
            return Value::ofReal(x * y);
        }
    }

    std::optional<Value> call(const Node& n)
    {
        std::vector<Value> args;
        for (const NodePtr& a : n.args) {
            auto v = eval(*a);
            if (!v)
                return std::nullopt;
            args.push_back(std::move(*v));
        }
        switch (n.function) {
        // Case as the keys fold it, so that a filter over upper-cased fields
        // accepts what a seek in their key finds ("Straße" and "STRASSE").
        case Function::Upper:
            return Value::ofText(foldCase(textOf(args[0])));
        case Function::Lower:
            return Value::ofText(foldCase(textOf(args[0])).toLower());
        case Function::Clip:
            return Value::ofText(clipped(textOf(args[0])));
        case Function::Len:
            return Value::ofInt(textOf(args[0]).size());
        case Function::Sub: {
            const auto start = integer(args[1]);
            const auto length = start ? integer(args[2]) : std::nullopt;
            if (!length)
                return std::nullopt;
            return Value::ofText(substring(textOf(args[0]), *start, *length));
        }
        case Function::InString: {
            const auto step = args.size() > 2 ? integer(args[2]) : 1;
            const auto start = !step ? std::nullopt : args.size() > 3 ? integer(args[3]) : 1;
            if (!start)
                return std::nullopt;
            return Value::ofInt(instring(textOf(args[0]), textOf(args[1]), *step, *start));
        }
        case Function::Int:
        case Function::Abs: {
            const auto v = number(args[0]);
            if (!v)
                return std::nullopt;
            if (n.function == Function::Int) {
                if (v->kind == Value::Int)
                    return v;
                const double t = std::trunc(v->d);
                if (std::fabs(t) < 9e18)
                    return Value::ofInt(qint64(t));
                return Value::ofReal(t);
            }
            if (v->kind == Value::Int && v->i != std::numeric_limits<qint64>::min())
                return Value::ofInt(v->i < 0 ? -v->i : v->i);
            return Value::ofReal(std::fabs(v->real()));
        }
        }
        return std::nullopt;
    }

    // 1-based start; a negative start counts from the end (-1 is the last
    // character). Parts outside the text are left out.
    static QString substring(const QString& s, qint64 start, qint64 length)
    {
        const qint64 size = s.size();
        if (start < 0)
            start = size + start + 1;
        if (start < 1 || length <= 0 || start > size)
            return {};
        return s.mid(qsizetype(start - 1), qsizetype(std::min(length, size - start + 1)));
    }

    // Position (1-based) of sub in s, trying the positions start, start+step,
    // ...; a negative step goes towards the front. 0 when not found.
    static qint64 instring(const QString& sub, const QString& s, qint64 step, qint64 start)
    {
        const qint64 size = s.size(), len = sub.size();
        if (step == 0)
            step = 1;
        if (len == 0 || len > size)
            return 0;
        if (start < 1)
            start = 1;
        const qint64 last = size - len + 1;
        if (step > 0) {
            for (qint64 p = start; p <= last; p += step)
                if (QStringView(s).mid(qsizetype(p - 1), qsizetype(len)) == sub)
                    return p;
        } else {
            for (qint64 p = std::min(start, last); p >= 1; p += step)
                if (QStringView(s).mid(qsizetype(p - 1), qsizetype(len)) == sub)
                    return p;
        }
        return 0;
    }
};

void collectNames(const Node& n, QStringList& names)
{
    if (n.kind == Node::Name && !names.contains(n.name))
        names << n.name;
    for (const NodePtr& a : n.args)
        collectNames(*a, names);
}

void conjuncts(const Node& n, std::vector<const Node*>& out)
{
    if (n.kind == Node::Binary && n.op == Op::And) {
        conjuncts(*n.args[0], out);
        conjuncts(*n.args[1], out);
    } else {
        out.push_back(&n);
    }
}

// UPPER(x) gives x and true; anything else itself and false.
std::pair<const Node*, bool> unwrapUpper(const Node& n)
{
    if (n.kind == Node::Call && n.function == Function::Upper)
        return {n.args[0].get(), true};
    return {&n, false};
}

} // namespace

// ---------------------------------------------------------------- Expression

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;

Expression Expression::parse(const QString& text, QString* error)
{
    Expression e;
    e.m_text = text;
    QString message;
    NodePtr root = Parser(text).parse(&message);
    if (root)
        e.m_root = std::shared_ptr<const Node>(std::move(root));
    else
        e.m_error = message;
    if (error)
        *error = e.m_error;
    return e;
}

QVariant Expression::evaluate(const ExpressionScope& scope, QString* error) const
{
    if (!m_root) {
        if (error)
            *error = m_error.isEmpty() ? QStringLiteral("The expression is empty") : m_error;
        return {};
    }
    Evaluator evaluator(scope);
    const auto v = evaluator.eval(*m_root);
    if (error)
        *error = evaluator.error;
    return v ? toVariant(*v) : QVariant();
}

bool Expression::isTrue(const ExpressionScope& scope, QString* error) const
{
    const QVariant v = evaluate(scope, error);
    return v.isValid() && truth(v);
}

QStringList Expression::names() const
{
    QStringList list;
    if (m_root)
        collectNames(*m_root, list);
    return list;
}

std::optional<EqualityTerm> Expression::equalityOn(const FileDecl* file,
                                                   const NameRegistry& registry) const
{
    if (!m_root)
        return std::nullopt;
    std::vector<const Node*> terms;
    conjuncts(*m_root, terms);
    for (const Node* t : terms) {
        if (t->kind != Node::Binary || t->op != Op::Eq)
            continue;
        const auto [left, leftUpper] = unwrapUpper(*t->args[0]);
        const auto [right, rightUpper] = unwrapUpper(*t->args[1]);
        if (leftUpper != rightUpper)
            continue;
        const auto fieldOf = [&](const Node* n) -> std::optional<NameEntry> {
            if (n->kind != Node::Name)
                return std::nullopt;
            const auto entry = registry.resolve(n->name);
            if (!entry || !entry->isField() || (file && entry->file != file))
                return std::nullopt;
            return entry;
        };
        for (int side = 0; side < 2; ++side) {
            const Node* f = side == 0 ? left : right;
            const Node* other = side == 0 ? right : left;
            const auto entry = fieldOf(f);
            if (!entry)
                continue;
            // The other side must stay the same over the file's records.
            if (other->kind == Node::Name) {
                const auto o = registry.resolve(other->name);
                if (o && o->file == entry->file)
                    continue;
            } else if (other->kind != Node::Constant) {
                continue;
            }
            EqualityTerm term;
            term.field = entry->fullName();
            term.entry = *entry;
            term.upperCased = leftUpper;
            if (other->kind == Node::Name)
                term.otherName = other->name;
            else
                term.otherValue = toVariant(other->value);
            return term;
        }
    }
    return std::nullopt;
}

bool Expression::truth(const QVariant& value)
{
    return truthOf(fromVariant(value));
}

int Expression::compare(const QVariant& a, const QVariant& b)
{
    return compareValues(fromVariant(a), fromVariant(b));
}

} // namespace koral
