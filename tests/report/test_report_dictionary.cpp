// The dictionaries the report tools read: both texts exactly, and the parser
// that reads any text of the format back into its tree.
#include "data/dictionary.h"
#include "report/report_dictionary.h"

#include <QSet>
#include <QtTest>

using namespace koral;

namespace {

// Written out by hand, entry by entry.
const QString ExpectedManager =
    QStringLiteral("@ProcessedFiles|1|0|ReportWriter|"
                   "Internet Information for objects|2|-1|NETADDR|"
                   "@Others|1|0|------------------------------|"
                   "Downloaded Files|2|-1|NETFILES|"
                   "Key Words etc.|2|-1|KEYTERMS|"
                   "Browser Applications|2|-1|BROWSERS|"
                   "E-Mail Applications|2|-1|MAILAPP|"
                   "E-Mail addresses|2|-1|EMAIL|"
                   "Viewer Applications and their pathes|2|-1|VIEWERS|"
                   "Additional Webpages for Main URL|2|-1|WEBPAGES|"
                   "Web Site Classifications / Categories|2|-1|WEBTYPES|"
                   "Additional Notes|2|-1|NOTES|");

const QString ExpectedInternet = QStringLiteral(
    "@ProcessedFiles|1|0|Websites_allocatedFiles|"
    "Web Site Classifications / Categories|2|-1|WEBTYPES|"
    "TYPE|5|2|WEB:TYPE|IMPORTANCE|5|2|WEB:IMPORTANCE|DATE ENTERED|5|2|WEB:DATE_ENTERED|"
    "DATE UPDATED|5|2|WEB:DATE_UPDATED|NOTE|5|2|WEB:NOTE|"
    "Internet Information for objects|4|-2|NETADDR|"
    "NETADDR_ID|5|3|NET:NETADDR_ID|IMPORTANCE|5|3|NET:IMPORTANCE|FOLLOW UP|5|3|NET:FOLLOW_UP|"
    "FOLLOW UP DATE|5|3|NET:FOLLOW_UP_DATE|TICK|5|3|NET:TICK|TYPE|5|3|NET:TYPE|"
    "ADDRESS ID|5|3|NET:ADDRESS_ID|COMP_NAME|5|3|NET:COMP_NAME|"
    "DATE_ENTERED|5|3|NET:DATE_ENTERED|DATE_UPDATED|5|3|NET:DATE_UPDATED|"
    "Title / Name of the web page|5|3|NET:TITLE|URL|5|3|NET:URL|FILENAME|5|3|NET:FILENAME|"
    "EMAIL_ADDR|5|3|NET:EMAIL_ADDR|WEBMASTER|5|3|NET:WEBMASTER|DOC_ID|5|3|NET:DOC_ID|"
    "CONTACTPERSON|5|3|NET:CONTACTPERSON|Position, function|5|3|NET:POSITION|"
    "PHONE|5|3|NET:PHONE|FAXNO|5|3|NET:FAXNO|EXE PATH|5|3|NET:EXE_PATH|"
    "MAIL PATH|5|3|NET:MAIL_PATH|MAIL NAME|5|3|NET:MAIL_NAME|USER ID|5|3|NET:USER_ID|"
    "PASSWORD|5|3|NET:PASSWORD|KEYTERM|5|3|NET:KEYTERM|USERDEF 01|5|3|NET:USERDEF01|"
    "USERDEF 02|5|3|NET:USERDEF02|USERDEF 03|5|3|NET:USERDEF03|USERDEF 04|5|3|NET:USERDEF04|"
    "USERDEF 05|5|3|NET:USERDEF05|USERDEF 06|5|3|NET:USERDEF06|USERDEF 07|5|3|NET:USERDEF07|"
    "USERDEF 08|5|3|NET:USERDEF08|SHORT DESCRIPTION|5|3|NET:SHORT_DESCRIPTION|"
    "NOTE                        MEMO(60000)|5|3|NET:NOTE|"
    "Additional Webpages for Main URL|4|-3|WEBPAGES|"
    "WEBPAGE ID|5|4|WEB1:WEBPAGE_ID|NETADDR ID|5|4|WEB1:NETADDR_ID|"
    "Title / Name of the Web Page|5|4|WEB1:TITLE|URL|5|4|WEB1:URL|"
    "DATE ENTERED|5|4|WEB1:DATE_ENTERED|DATE UPDATED|5|4|WEB1:DATE_UPDATED|"
    "KEYTERM|5|4|WEB1:KEYTERM|FILENAME|5|4|WEB1:FILENAME|IMPORTANCE|5|4|WEB1:IMPORTANCE|"
    "USER ID|5|4|WEB1:USER_ID|PASSWORD|5|4|WEB1:PASSWORD|"
    "FOLLOW UP DATE|5|4|WEB1:FOLLOW_UP_DATE|TICK|5|4|WEB1:TICK|"
    "SHORT DESCRIPTION|5|4|WEB1:SHORT_DESCRIPTION|EXE PATH|5|4|WEB1:EXE_PATH|"
    "APPLICAT NAME|5|4|WEB1:APPLICAT_NAME|NOTE|5|4|WEB1:NOTE|"
    "Downloaded Files|4|-4|NETFILES|"
    "NETFILE ID|5|5|NET1:NETFILE_ID|NETADDR ID|5|5|NET1:NETADDR_ID|"
    "WEBPAGE ID|5|5|NET1:WEBPAGE_ID|NOTE ID|5|5|NET1:NOTE_ID|TITLE|5|5|NET1:TITLE|"
    "DATE ENTERED|5|5|NET1:DATE_ENTERED|DATE UPDATED|5|5|NET1:DATE_UPDATED|"
    "FOLLOW UP DATE|5|5|NET1:FOLLOW_UP_DATE|FILE NAME|5|5|NET1:FILE_NAME|"
    "VIEWER PATH|5|5|NET1:VIEWER_PATH|DESCRIPTION|5|5|NET1:DESCRIPTION|"
    "@Others|1|0|------------------------------|");

// The first place two texts differ, for a readable failure.
QString firstDifference(const QString& a, const QString& b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return QStringLiteral("at %1: \"%2\" against \"%3\"").arg(i).arg(a.mid(i, 40), b.mid(i, 40));
}

} // namespace

class TestReportDictionary : public QObject
{
    Q_OBJECT

private slots:
    void bothTextsCharacterForCharacter()
    {
        QCOMPARE(ExpectedManager.size(), 455);
        QCOMPARE(ExpectedInternet.size(), 2304);
        const QString manager = managerDictionary();
        const QString internet = internetDictionary();
        QVERIFY2(manager == ExpectedManager, qPrintable(firstDifference(manager, ExpectedManager)));
        QVERIFY2(internet == ExpectedInternet,
                 qPrintable(firstDifference(internet, ExpectedInternet)));
        QCOMPARE(manager.size(), 455);
        QCOMPARE(internet.size(), 2304);
    }

    // Every field and memo of the four files is offered under its declared
    // name, and nothing else: the report binds exactly these.
    void internetFieldsAreTheFilesOwn()
    {
        DictionaryTree tree;
        QString error;
        QVERIFY2(parseDictionary(internetDictionary(), &tree, &error), qPrintable(error));
        const DictionaryGroup* processed = tree.group(QStringLiteral("@ProcessedFiles"));
        QVERIFY(processed);
        QCOMPARE(processed->files.size(), size_t(4));
        for (const DictionaryFile& f : processed->files) {
            const FileDecl* decl = Dictionary::file(f.label);
            QVERIFY2(decl, qPrintable(f.label));
            QSet<QString> declared;
            for (const FieldDecl& d : decl->fields)
                declared << decl->fullName(d.name);
            for (const MemoDecl& m : decl->memos)
                declared << decl->fullName(m.name);
            QSet<QString> offered;
            for (const DictionaryField& d : f.fields)
                offered << d.name;
            QCOMPARE(offered, declared);
            QCOMPARE(f.caption, reportFileTitle(f.label));
        }
    }

    void parserReadsTheTreeAndBack()
    {
        DictionaryTree tree;
        QString error;
        QVERIFY2(parseDictionary(internetDictionary(), &tree, &error), qPrintable(error));
        QCOMPARE(tree.groups.size(), size_t(2));
        const DictionaryGroup& g = tree.groups[0];
        QCOMPARE(g.name, QStringLiteral("Websites_allocatedFiles"));
        QStringList chain;
        for (const DictionaryFile& f : g.files)
            chain << QStringLiteral("%1@%2<%3").arg(f.label).arg(f.depth).arg(f.parent);
        QCOMPARE(chain,
                 (QStringList{"WEBTYPES@1<-1", "NETADDR@2<0", "WEBPAGES@3<1", "NETFILES@4<2"}));
        QCOMPARE(g.files[1].fields[10].caption, QStringLiteral("Title / Name of the web page"));
        QCOMPARE(g.files[1].fields[10].name, QStringLiteral("NET:TITLE"));
        QCOMPARE(g.files[3].fields.size(), size_t(11));
        QCOMPARE(tree.groups[1].caption, QStringLiteral("@Others"));
        QVERIFY(tree.groups[1].files.empty());
        QCOMPARE(dictionaryText(dictionaryEntries(tree)), internetDictionary());

        DictionaryTree manager;
        QVERIFY2(parseDictionary(managerDictionary(), &manager, &error), qPrintable(error));
        QCOMPARE(manager.groups[0].files.size(), size_t(1));
        QCOMPARE(manager.groups[1].files.size(), size_t(9));
        QCOMPARE(dictionaryText(dictionaryEntries(manager)), managerDictionary());

        // A second tree beside the first: a -2 file joins the latest -1 file,
        // and captions may hold blanks, "/" and ",".
        const QString text = QStringLiteral("@ProcessedFiles|1|0|X|"
                                            "A, one / two|2|-1|A|"
                                            "B|4|-2|B|b field|5|3|B:F|"
                                            "C|4|-3|C|"
                                            "D|4|-2|D|d|5|3|D:G|"
                                            "E|2|-1|E|");
        QVERIFY2(parseDictionary(text, &tree, &error), qPrintable(error));
        QStringList shape;
        for (const DictionaryFile& f : tree.groups[0].files)
            shape << QStringLiteral("%1@%2<%3:%4")
                         .arg(f.label)
                         .arg(f.depth)
                         .arg(f.parent)
                         .arg(f.fields.size());
        QCOMPARE(shape, (QStringList{"A@1<-1:0", "B@2<0:1", "C@3<1:0", "D@2<0:1", "E@1<-1:0"}));
        QCOMPARE(tree.groups[0].files[0].caption, QStringLiteral("A, one / two"));
        QCOMPARE(dictionaryText(dictionaryEntries(tree)), text);
    }

    void parserRefusesBadText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString head = QStringLiteral("@ProcessedFiles|1|0|X|");
        QTest::newRow("empty") << QString() << "empty";
        QTest::newRow("unclosed") << QStringLiteral("@ProcessedFiles|1|0|X") << "does not end";
        QTest::newRow("short entry") << head + "A|2|-1|"
                                     << "Entry 2: the entry has 3 of its 4";
        QTest::newRow("kind not a number") << head + "A|x|-1|A|"
                                           << "Entry 2: the kind \"x\"";
        QTest::newRow("level not a number") << head + "A|2| -1|A|"
                                            << "the level \" -1\"";
        QTest::newRow("unknown kind") << head + "A|3|-1|A|"
                                      << "Entry 2: the kind 3 is not known";
        QTest::newRow("before a group") << "A|2|-1|A|"
                                        << "Entry 1: \"A\" comes before";
        QTest::newRow("group level") << "@Others|1|1|-|"
                                     << "a group has level 0, not 1";
        QTest::newRow("tree file level") << head + "A|2|-2|A|"
                                         << "starts a tree at level -1";
        QTest::newRow("joined at top") << head + "A|4|-1|A|"
                                       << "no file at level 0";
        QTest::newRow("joined too deep") << head + "A|2|-1|A|C|4|-3|C|"
                                         << "Entry 3";
        QTest::newRow("joined without file") << head + "B|4|-2|B|"
                                             << "Entry 2";
        QTest::newRow("field without file") << head + "f|5|2|A:F|"
                                            << "has no file above it";
        QTest::newRow("field level") << head + "A|2|-1|A|f|5|3|A:F|"
                                     << "takes fields at level 2";
        QTest::newRow("no name") << head + "A|2|-1||"
                                 << "has no name";
        QTest::newRow("fields reset by a group") << head + "A|2|-1|A|@Others|1|0|-|f|5|2|A:F|"
                                                 << "Entry 4";
    }

    void parserRefusesBadText()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        DictionaryTree tree;
        tree.groups.push_back({});
        QString error;
        QVERIFY(!parseDictionary(text, &tree, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(tree.groups.empty());
    }
};

QTEST_GUILESS_MAIN(TestReportDictionary)
#include "test_report_dictionary.moc"
