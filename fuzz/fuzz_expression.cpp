// Filter and range expressions: parsing any text, then evaluating what parsed
// against names bound to texts, whole numbers and doubles, and against a
// record buffer of the catalogue.
#include "fuzz_input.h"

#include "data/dictionary.h"
#include "data/expression.h"
#include "data/record_buffer.h"

#include <limits>

using namespace koral;
using namespace koral::fuzz;

namespace {

QVariant valueFrom(Input& in)
{
    switch (in.byte() % 5) {
    case 0:
        return in.number<qint64>();
    case 1:
        return in.number<double>();
    case 2:
        return QVariant::fromValue(in.number<quint64>());
    case 3:
        return in.number<qint8>();
    default:
        return in.line();
    }
}

QString shown(const QVariant& v)
{
    return QString::fromLatin1(v.typeName() ? v.typeName() : "invalid") + u' ' + v.toString();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (x != x && y != y);
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const QString text = in.line();
    QString error;
    const Expression e = Expression::parse(text, &error);
    if (!e.isValid()) {
        FUZZ_CHECK(!error.isEmpty(), text);
        return 0;
    }
    // What parsed once parses again from its own text.
    FUZZ_CHECK(Expression::parse(e.text()).isValid(), text);

    const FileDecl& items = *Dictionary::file(QStringLiteral("NETADDR"));
    RecordBuffer record(items);
    Bindings bindings;
    bindings.push();
    for (const QString& name : e.names()) {
        const int field = items.fieldIndex(name.section(u':', 1));
        const int how = in.byte() % 4;
        if (how == 0 && field >= 0 && items.fields[size_t(field)].type == FieldType::Decimal)
            record.setDecimalUnits(field, in.number<qint64>()); // as a damaged file may hold
        else if (how == 0)
            record.setValue(name, valueFrom(in)); // a field of the file, when it is one
        else
            bindings.bind(name, valueFrom(in));
    }
    BufferScope fields{&record};
    ChainedScope scope{&bindings, &fields};

    QString why;
    const QVariant v = e.evaluate(scope, &why);
    FUZZ_CHECK(v.isValid() || !why.isEmpty(), text);
    // Evaluation is repeatable, in a copy as well.
    const Expression copy = e;
    const QVariant again = copy.evaluate(scope);
    FUZZ_CHECK(sameValue(v, again), text + QStringLiteral(" gave ") + shown(v) +
                                        QStringLiteral(" then ") + shown(again));
    e.isTrue(scope);
    e.equalityOn(&items);
    e.equalityOn();

    // Comparison is a consistent order on the values an expression meets.
    const QVariant a = valueFrom(in), b = valueFrom(in);
    const int ab = Expression::compare(a, b), ba = Expression::compare(b, a);
    FUZZ_CHECK(ab == -ba, shown(a) + QStringLiteral(" <> ") + shown(b));
    FUZZ_CHECK(Expression::compare(a, a) == 0 ||
                   (a.userType() == QMetaType::Double && a.toDouble() != a.toDouble()),
               shown(a));
    return 0;
}
