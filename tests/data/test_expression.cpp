// Filter and range expressions: parsing, values, errors, names from record
// buffers and bindings, and the equality term a view seeks on.
#include "data/expression.h"
#include "data/record_buffer.h"

#include <QtTest>

using namespace koral;

namespace {

const FileDecl& netaddr()
{
    return *Dictionary::file(QStringLiteral("NETADDR"));
}

// A NETADDR buffer and a few bound names, as a browse over items has them.
struct Fixture
{
    RecordBuffer net{netaddr()};
    BufferScope buffers{&net};
    Bindings bindings;
    ChainedScope scope{&bindings, &buffers};

    Fixture()
    {
        net.clear();
        net.setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("A1"));
        net.setValue(QStringLiteral("NET:TYPE"), QStringLiteral("News"));
        net.setValue(QStringLiteral("NET:TITLE"), QStringLiteral("It's a title"));
        net.setValue(QStringLiteral("NET:FOLLOW_UP_DATE"), 80000);
        net.setValue(QStringLiteral("NET:USERDEF07"), QStringLiteral("12.5"));
        net.setValue(QStringLiteral("NET:USERDEF08"), QStringLiteral("12.50"));
        net.setValue(QStringLiteral("NET:URL"), QStringLiteral("http://example.org/"));
        bindings.push();
        bindings.bind(QStringLiteral("BRW1::Sort3:Reset:WEB:TYPE"), QStringLiteral("NEWS      "));
        bindings.bind(QStringLiteral("Padded"), QStringLiteral("abc   "));
        bindings.bind(QStringLiteral("NumText"), QStringLiteral(" 42 "));
        bindings.bind(QStringLiteral("Ten"), 10);
    }
};

} // namespace

class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* tag, const char* text, const QVariant& expected) {
            QTest::newRow(tag) << QString::fromUtf8(text) << expected;
        };
        const QVariant yes = qint64(1), no = qint64(0);
        // Arithmetic and precedence.
        row("precedence", "1 + 2 * 3", qint64(7));
        row("parentheses", "(1 + 2) * 3", qint64(9));
        row("left to right", "10 - 4 - 3", qint64(3));
        row("unary minus", "-2 * -3", qint64(6));
        row("minus of parenthesis", "-(2 + 3)", qint64(-5));
        row("exact division", "6 / 3", qint64(2));
        row("inexact division", "7 / 2", 3.5);
        row("decimal literal", "1.25 + .75", 2.0);
        row("numeric text in arithmetic", "NumText + 1", qint64(43));
        row("overflow goes real", "9223372036854775807 + 1", 9223372036854775808.0);
        // Texts.
        row("concatenation", "'a' & \"b\" & 1 + 2", QStringLiteral("ab3"));
        row("doubled quote", "'It''s'", QStringLiteral("It's"));
        row("upper", "UPPER(NET:TYPE)", QStringLiteral("NEWS"));
        row("lower", "lower('ÄBC')", QStringLiteral("äbc"));
        row("clip", "CLIP(Padded) & '|'", QStringLiteral("abc|"));
        row("len keeps blanks", "LEN(Padded)", qint64(6));
        row("len of clip", "LEN(CLIP(Padded))", qint64(3));
        row("sub", "SUB('abcdef', 2, 3)", QStringLiteral("bcd"));
        row("sub past the end", "SUB('abcdef', 5, 10)", QStringLiteral("ef"));
        row("sub from the end", "SUB('abcdef', -2, 2)", QStringLiteral("ef"));
        row("sub outside", "SUB('abc', 4, 1)", QString());
        row("instring", "INSTRING('cd', 'abcdcd')", qint64(3));
        row("instring from start", "INSTRING('cd', 'abcdcd', 1, 4)", qint64(5));
        row("instring step", "INSTRING('cd', 'abcdcd', 2, 2)", qint64(0));
        row("instring step hit", "INSTRING('cd', 'abcdcd', 2, 1)", qint64(3));
        row("instring backwards", "INSTRING('cd', 'abcdcd', -1, 6)", qint64(5));
        row("instring none", "INSTRING('x', 'abc')", qint64(0));
        row("int truncates", "INT(-3.7)", qint64(-3));
        row("abs", "ABS(-2.5) + ABS(-1)", 3.5);
        // Comparisons.
        row("trailing blanks ignored", "Padded = 'abc'", yes);
        row("leading blanks count", "Padded = ' abc'", no);
        row("case counts", "NET:TYPE = 'NEWS'", no);
        row("upper both sides", "UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)", yes);
        row("text order", "'abc' < 'abd'", yes);
        row("number with numeric text", "NumText = 42", yes);
        row("numeric text is numeric", "'9' < 10", yes);
        row("texts stay texts", "'9' < '10'", no);
        row("number with other text", "1 = 'one'", no);
        row("blank text reads as zero", "'' = 0", yes);
        row("long field", "NET:FOLLOW_UP_DATE >= 80000", yes);
        row("decimal fields as numbers", "NET:USERDEF07 = NET:USERDEF08", yes);
        row("decimal with literal", "NET:USERDEF07 > 12.49", yes);
        row("not equal", "Ten <> 10", no);
        row("le", "Ten <= 10", yes);
        // Logic; NOT:NOTE_ID is a name, not the operator.
        row("and or", "1 = 1 AND 2 = 3 OR 4 = 4", yes);
        row("and binds tighter", "1 = 2 and 3 = 3 or 1 = 2", no);
        row("not", "NOT NET:TYPE = 'x'", yes);
        row("not of parenthesis", "NOT(1)", no);
        row("blank text is false", "NOT Padded AND NOT ''", no);
        row("or short-circuits", "1 OR NoSuchName", yes);
        row("memo by name", "INSTRING('example', NET:URL) > 0", yes);
        row("case of names", "net:netaddr_id = 'A1'", yes);
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        Fixture fx;
        QString error;
        const Expression e = Expression::parse(text, &error);
        QVERIFY2(e.isValid(), qPrintable(error));
        QVERIFY(error.isEmpty());
        const QVariant v = e.evaluate(fx.scope, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(v.userType(), expected.userType());
        if (expected.userType() == QMetaType::Double)
            QCOMPARE(v.toDouble(), expected.toDouble());
        else
            QCOMPARE(v, expected);
    }

    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "   "
                               << "The expression is empty";
        QTest::newRow("dangling operator") << "1 +"
                                           << "The expression ends too early at position 4";
        QTest::newRow("missing parenthesis") << "(1 + 2"
                                             << "Missing \")\" at position 7";
        QTest::newRow("extra parenthesis") << "1 + 2)"
                                           << "Unexpected \")\" at position 6";
        QTest::newRow("open text") << "NET:TYPE = 'abc"
                                   << "Text without its closing quote at position 12";
        QTest::newRow("unknown function") << "FOO(1)"
                                          << "Unknown function \"FOO\" at position 1";
        QTest::newRow("arity") << "SUB('a', 1)"
                               << "SUB takes 3 argument(s), not 2 at position 1";
        QTest::newRow("instring arity") << "INSTRING('a')"
                                        << "INSTRING takes 2 to 4 argument(s), not 1";
        QTest::newRow("stray character") << "1 # 2"
                                         << "Unexpected \"#\" at position 3";
        QTest::newRow("incomplete name") << "NET: = 1"
                                         << "Incomplete name \"NET:\" at position 1";
        QTest::newRow("two operands") << "NET:TYPE 'x'"
                                      << "Unexpected \"'x'\" at position 10";
        QTest::newRow("lone keyword") << "AND"
                                      << "Unexpected \"AND\" at position 1";
        QTest::newRow("deep nesting") << QString(5000, u'(') + u'1' + QString(5000, u')')
                                      << "The expression is nested too deeply";
        QTest::newRow("deep negation")
            << QString(5000, u'-') + u'1' << "The expression is nested too deeply";
        QString chain = QStringLiteral("1");
        for (int i = 0; i < 3000; ++i)
            chain += QStringLiteral("+1");
        QTest::newRow("long chain") << chain << "The expression is nested too deeply";
    }
    void parseErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString error;
        const Expression e = Expression::parse(text, &error);
        QVERIFY(!e.isValid());
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(e.error(), error);
        // An invalid expression evaluates to nothing and is never true.
        Fixture fx;
        QString evalError;
        QVERIFY(!e.evaluate(fx.scope, &evalError).isValid());
        QVERIFY(!evalError.isEmpty());
        QVERIFY(!e.isTrue(fx.scope));
    }

    void evaluationErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown name") << "NoSuchName = 1"
                                      << "Unknown name \"NOSUCHNAME\"";
        QTest::newRow("unknown field") << "NET:NOSUCH = 1"
                                       << "Unknown name \"NET:NOSUCH\"";
        QTest::newRow("other file") << "WEB:TYPE = 1"
                                    << "Unknown name \"WEB:TYPE\"";
        QTest::newRow("division by zero") << "1 / (Ten - 10)"
                                          << "Division by zero";
        QTest::newRow("not a number") << "NET:TYPE * 2"
                                      << "\"News\" is not a number";
        QTest::newRow("function argument") << "SUB('abc', 'x', 1)"
                                           << "\"x\" is not a number";
        QTest::newRow("and stops at the error") << "1 AND NoSuchName"
                                                << "Unknown name \"NOSUCHNAME\"";
    }
    void evaluationErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture fx;
        const Expression e = Expression::parse(text);
        QVERIFY(e.isValid());
        QString error;
        QVERIFY(!e.evaluate(fx.scope, &error).isValid());
        QCOMPARE(error, message);
        QVERIFY(!e.isTrue(fx.scope, &error));
    }

    // Bound names follow the buffer and the bindings at each evaluation; the
    // tree is parsed once.
    void valuesAreLookedUpEachTime()
    {
        Fixture fx;
        const Expression e = Expression::parse(
            QStringLiteral("UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)"));
        QVERIFY(e.isTrue(fx.scope));
        fx.net.setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Sport"));
        QVERIFY(!e.isTrue(fx.scope));
        QString copy = QStringLiteral("sport");
        fx.bindings.bind(QStringLiteral("BRW1::Sort3:Reset:WEB:TYPE"),
                         Bindings::Getter([&copy] { return QVariant(copy); }));
        QVERIFY(e.isTrue(fx.scope));
        copy = QStringLiteral("news");
        QVERIFY(!e.isTrue(fx.scope));
        QCOMPARE(e.names(), (QStringList{"NET:TYPE", "BRW1::SORT3:RESET:WEB:TYPE"}));
    }

    void bindingsHideAndRestore()
    {
        Bindings b;
        QVERIFY(!b.lookup(QStringLiteral("X")));
        QVERIFY(!b.pop());
        b.bind(QStringLiteral("X"), 1); // opens a first frame
        QCOMPARE(b.depth(), 1);
        b.push();
        b.bind(QStringLiteral("x"), 2);
        b.bind(QStringLiteral("Y"), QStringLiteral("y"));
        QCOMPARE(b.lookup(QStringLiteral("X"))->toInt(), 2);
        QCOMPARE(b.lookup(QStringLiteral("y"))->toString(), QStringLiteral("y"));
        QVERIFY(b.pop());
        QCOMPARE(b.lookup(QStringLiteral("X"))->toInt(), 1);
        QVERIFY(!b.lookup(QStringLiteral("Y")));
        QVERIFY(b.pop());
        QVERIFY(!b.lookup(QStringLiteral("X")));
        QCOMPARE(b.depth(), 0);

        // A chain asks its scopes in order: a binding can hide a field.
        RecordBuffer net(netaddr());
        net.clear();
        net.setValue(QStringLiteral("NET:TYPE"), QStringLiteral("field"));
        BufferScope buffers{&net};
        Bindings front;
        ChainedScope chain{&front, &buffers};
        QCOMPARE(chain.lookup(QStringLiteral("NET:TYPE"))->toString(), QStringLiteral("field"));
        front.bind(QStringLiteral("NET:TYPE"), QStringLiteral("bound"));
        QCOMPARE(chain.lookup(QStringLiteral("NET:TYPE"))->toString(), QStringLiteral("bound"));
        QVERIFY(!chain.lookup(QStringLiteral("NET:NOSUCH")));
    }

    void equalityTerm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");  // empty: any file
        QTest::addColumn<QString>("field"); // empty: no term
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("other"); // name, or the constant's text
        QTest::addColumn<bool>("otherIsName");
        QTest::newRow("upper both") << "UPPER(NET:TYPE) = UPPER(BRW1::Sort3:Reset:WEB:TYPE)"
                                    << "NETADDR"
                                    << "NET:TYPE" << true << "BRW1::SORT3:RESET:WEB:TYPE" << true;
        QTest::newRow("field on the right")
            << "upper(BRW13::Sort1:Reset:NET:NETADDR_ID) = upper(web1:netaddr_id)"
            << "WEBPAGES"
            << "WEB1:NETADDR_ID" << true << "BRW13::SORT1:RESET:NET:NETADDR_ID" << true;
        QTest::newRow("plain") << "NET1:WEBPAGE_ID = WEB1:WEBPAGE_ID"
                               << "NETFILES"
                               << "NET1:WEBPAGE_ID" << false << "WEB1:WEBPAGE_ID" << true;
        QTest::newRow("constant") << "NET:TICK = 'X'"
                                  << ""
                                  << "NET:TICK" << false << "X" << false;
        QTest::newRow("within and") << "NET:TICK <> '' AND UPPER(NET:TYPE) = UPPER('News')"
                                    << "NETADDR"
                                    << "NET:TYPE" << true << "News" << false;
        QTest::newRow("field of another file")
            << "NET1:WEBPAGE_ID = WEB1:WEBPAGE_ID"
            << "WEBPAGES"
            << "WEB1:WEBPAGE_ID" << false << "NET1:WEBPAGE_ID" << true;
        QTest::newRow("mixed case handling") << "UPPER(NET:TYPE) = BRW1::X"
                                             << "NETADDR"
                                             << "" << false << "" << false;
        QTest::newRow("same file both sides") << "NET:TITLE = NET:TYPE"
                                              << "NETADDR"
                                              << "" << false << "" << false;
        QTest::newRow("memo") << "NET:URL = BRW1::X"
                              << "NETADDR"
                              << "" << false << "" << false;
        QTest::newRow("or") << "NET:TYPE = 'a' OR NET:TYPE = 'b'"
                            << "NETADDR"
                            << "" << false << "" << false;
        QTest::newRow("expression side") << "NET:TYPE = 'a' & BRW1::X"
                                         << "NETADDR"
                                         << "" << false << "" << false;
        QTest::newRow("not equality") << "NET:TYPE >= BRW1::X"
                                      << "NETADDR"
                                      << "" << false << "" << false;
    }
    void equalityTerm()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(bool, upper);
        QFETCH(QString, other);
        QFETCH(bool, otherIsName);
        const Expression e = Expression::parse(text);
        QVERIFY(e.isValid());
        const FileDecl* decl = file.isEmpty() ? nullptr : Dictionary::file(file);
        const auto term = e.equalityOn(decl);
        if (field.isEmpty()) {
            QVERIFY(!term);
            return;
        }
        QVERIFY(term);
        QCOMPARE(term->field, field);
        QVERIFY(term->entry.isField());
        QCOMPARE(term->entry.fullName(), field);
        QCOMPARE(term->upperCased, upper);
        QCOMPARE(term->otherIsName(), otherIsName);
        QCOMPARE(otherIsName ? term->otherName : term->otherValue.toString(), other);
    }

    void truthAndCompareHelpers()
    {
        QVERIFY(Expression::truth(QStringLiteral("x")));
        QVERIFY(!Expression::truth(QStringLiteral("   ")));
        QVERIFY(!Expression::truth(0));
        QVERIFY(Expression::truth(0.5));
        QVERIFY(!Expression::truth(QVariant()));
        QCOMPARE(Expression::compare(QStringLiteral("ab  "), QStringLiteral("ab")), 0);
        QCOMPARE(Expression::compare(QStringLiteral("10"), 9), 1);
        QCOMPARE(Expression::compare(2, 2.5), -1);
    }
};

QTEST_GUILESS_MAIN(TestExpression)
#include "test_expression.moc"
