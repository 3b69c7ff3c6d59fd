#pragma once
// Expressions of filters and range limits, as the procedures write them:
//   UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)
// An expression is parsed once into a tree and evaluated against a scope that
// supplies the values of the names it uses (record buffers, bindings).
//
// Values are texts (QString) or numbers (qint64 or double). Texts compare with
// trailing blanks ignored and letter case significant (UPPER/LOWER make them
// insensitive); a number compared with a text that reads as a number (a blank
// text reads as 0) compares numerically, otherwise as texts. Comparisons and
// AND/OR/NOT give 1 or 0; a number is true when not 0, a text when not blank.

#include "data/name_registry.h"

#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace koral {

class RecordBuffer;

// Supplies the value of a name; nothing when the scope does not know it.
class ExpressionScope
{
public:
    virtual ~ExpressionScope() = default;
    virtual std::optional<QVariant> lookup(const QString& name) const = 0;
};

// A stack of frames of bound names. A name bound in a later frame hides the
// same name in earlier ones until its frame is popped. Names are matched
// without regard to letter case. A binding holds a value or a function that
// gives the current value each time it is looked up.
class Bindings : public ExpressionScope
{
public:
    using Getter = std::function<QVariant()>;

    void push();
    // Drops the latest frame; false when there is none.
    bool pop();
    int depth() const { return int(m_frames.size()); }

    // Into the latest frame (a first frame is opened when there is none).
    void bind(const QString& name, const QVariant& value);
    void bind(const QString& name, Getter getter);

    std::optional<QVariant> lookup(const QString& name) const override;

private:
    std::vector<QHash<QString, Getter>> m_frames;
};

// Asks several scopes in turn; the first that knows a name answers.
class ChainedScope : public ExpressionScope
{
public:
    ChainedScope() = default;
    ChainedScope(std::initializer_list<const ExpressionScope*> scopes) : m_scopes(scopes) {}
    void add(const ExpressionScope* scope) { m_scopes.push_back(scope); }

    std::optional<QVariant> lookup(const QString& name) const override;

private:
    std::vector<const ExpressionScope*> m_scopes;
};

// The fields and memos of record buffers by their full names.
class BufferScope : public ExpressionScope
{
public:
    BufferScope() = default;
    BufferScope(std::initializer_list<const RecordBuffer*> buffers) : m_buffers(buffers) {}
    void add(const RecordBuffer* buffer) { m_buffers.push_back(buffer); }

    std::optional<QVariant> lookup(const QString& name) const override;

private:
    std::vector<const RecordBuffer*> m_buffers;
};

// The term of an expression that a view can use to seek in a key: a field of
// a file compared for equality with a name or a constant, both sides either
// plain or both upper-cased.
struct EqualityTerm
{
    QString field;   // full name as declared: "NET:TYPE"
    NameEntry entry; // the field's file and index
    bool upperCased = false;
    QString otherName;   // the other side's name (upper case), or empty
    QVariant otherValue; // the other side's constant when it is not a name
    bool otherIsName() const { return !otherName.isEmpty(); }
};

class Expression
{
public:
    // An empty, invalid expression.
    Expression();
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);

    // Parses text. On failure the expression is invalid and *error (when given)
    // says what is wrong and where. Never throws.
    static Expression parse(const QString& text, QString* error = nullptr);

    bool isValid() const { return m_root != nullptr; }
    QString text() const { return m_text; }
    QString error() const { return m_error; }

    // The value, or an invalid QVariant with *error set when a name is unknown,
    // a text is not a number where one is needed, or a division by zero.
    QVariant evaluate(const ExpressionScope& scope, QString* error = nullptr) const;
    // The value as a condition; false on an evaluation error.
    bool isTrue(const ExpressionScope& scope, QString* error = nullptr) const;

    // The names the expression uses, upper case, each once, in order of use.
    QStringList names() const;

    // A term "<field> = <name or constant>" or "UPPER(<field>) = UPPER(<name
    // or constant>)" (either side), being the whole expression or one of its
    // top-level AND terms. The field must be a field (not a memo) of the
    // registry; when file is given, of that file.
    std::optional<EqualityTerm>
    equalityOn(const FileDecl* file = nullptr,
               const NameRegistry& registry = NameRegistry::global()) const;

    struct Node;

    // Truth and comparison as expressions use them; exposed for views that
    // compare key values the same way.
    static bool truth(const QVariant& value);
    static int compare(const QVariant& a, const QVariant& b);

private:
    QString m_text;
    QString m_error;
    std::shared_ptr<const Node> m_root;
};

} // namespace koral
