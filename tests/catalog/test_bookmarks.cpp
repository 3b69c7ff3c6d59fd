// Bookmark files in and out: the tokenizer and parser on hand-made files in
// the dialects of the common exporters and on hostile input, the import into
// the catalogue (mapping, duplicates, one transaction), the export and a
// round trip, and both windows through the window services.
#include "bookmark_catalogue.h"
#include "catalog/bookmark_exchange.h"
#include "catalog/bookmark_file.h"
#include "catalog/bookmark_windows.h"
#include "reference_fixture.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace koral;
using namespace koral::bookmarks;
using koral::test::BookmarkCatalogue;
using koral::test::iso;
using koral::test::ReferenceFiles;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(KORAL_SOURCE_DIR "/tests/catalog/bookmarks/") + name;
}

QByteArray readFixture(const QString& name)
{
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

BookmarkList parsed(const QByteArray& bytes)
{
    BookmarkList list;
    const ParseStatus s = parse(bytes, list);
    if (s != ParseStatus::Ok)
        qWarning("not parsed");
    return list;
}

QStringList urls(const BookmarkList& list)
{
    QStringList out;
    for (const Bookmark& b : list.links)
        out << b.url;
    return out;
}

} // namespace

class TestBookmarks : public QObject
{
    Q_OBJECT
    ReferenceFiles env;

private slots:
    void init() { env.setUp(); }
    void cleanup() { env.tearDown(); }

    void tokenizerReadsMarkupAsBrowsersDo_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("attributes") << "<A HREF=\"x\" add_date='5' TAGS=a,b Private>"
                                    << "start a [href=x add_date=5 tags=a,b private=]";
        QTest::newRow("entities")
            << "a&amp;b &lt;&#65;&#x42;&nbsp;&unknown; &amp &#0; &#xFFFFFFFFF;"
            << QString::fromUtf8("text a&b <AB\u00a0&unknown; &amp \uFFFD &#xFFFFFFFFF;");
        QTest::newRow("attribute entities") << "<a href=\"?a=1&amp;b=&quot;2&quot;\">"
                                            << "start a [href=?a=1&b=\"2\"]";
        QTest::newRow("unterminated quote ends at the tag") << "<a href=\"x>T</a>"
                                                            << "start a [href=x] | text T | end a";
        QTest::newRow("stray angle and end") << "1 < 2 </ >"
                                             << "text 1  | text < 2  | text </ >";
        QTest::newRow("comment and declaration")
            << "<!-- <a href=x> --><!DOCTYPE NETSCAPE-Bookmark-file-1><?x?>"
            << "comment  <a href=x>  | decl DOCTYPE NETSCAPE-Bookmark-file-1 | decl x?";
        QTest::newRow("unclosed at the end")
            << "<dl><p><dt><a href=\"u"
            << "start dl [] | start p [] | start dt [] | start a [href=u]";
        QTest::newRow("repeated attribute, first counts") << "<a href=1 HREF=2 =x>"
                                                          << "start a [href=1 x=]";
    }
    void tokenizerReadsMarkupAsBrowsersDo()
    {
        QFETCH(QString, input);
        QFETCH(QString, tokens);
        Tokenizer t(input);
        Token tok;
        QStringList seen;
        while (t.next(tok)) {
            switch (tok.kind) {
            case Token::Text:
                seen << QStringLiteral("text ") + tok.text;
                break;
            case Token::Comment:
                seen << QStringLiteral("comment ") + tok.text;
                break;
            case Token::Declaration:
                seen << QStringLiteral("decl ") + tok.text;
                break;
            case Token::EndTag:
                seen << QStringLiteral("end ") + tok.name;
                break;
            case Token::StartTag: {
                QStringList a;
                for (const auto& p : tok.attributes)
                    a << p.first + u'=' + p.second;
                seen << QStringLiteral("start %1 [%2]").arg(tok.name, a.join(u' '));
            }
            }
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")), tokens);
    }

    void importingEachDialectGivesTheCatalogue_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("keyTerms");
        QTest::addColumn<int>("unusable");
        QTest::newRow("firefox")
            << "firefox.html"
            << QStringList{QString::fromUtf8(
                               "BM00000001|Essays & Notes|https://example.org/essays?a=1&b=2|"
                               "Reading|essays|long reads,weekend|Long pieces <worth> the "
                               "time|2020-09-13|2022-04-15"),
                           QString::fromUtf8(
                               "BM00000002|Physics – für alle|https://example.net/physics|"
                               "Reading / Science||||2021-01-07|2021-01-07"),
                           "BM00000003|Tools|https://tools.example.com/|Bookmarks Toolbar|tools|||"
                           "2017-07-14|2017-07-14",
                           "BM00000004|Loose "
                           "link|https://top.example.com/|||||2014-05-13|2014-05-13"}
            << QStringList{"Bookmarks Toolbar", "Reading", "Reading / Science"}
            << QStringList{"essays", "tools"} << 1;
        QTest::newRow("chromium")
            << "chromium.html"
            << QStringList{"BM00000001|News|https://news.example.com/|Bookmarks bar||||"
                           "2023-07-22|2023-07-22",
                           "BM00000002|Repository|https://git.example.com/repo|Bookmarks bar / "
                           "Dev & Ops||||2023-07-22|2023-07-22",
                           QString::fromUtf8("BM00000003|Shop – item|https://shop.example.com/"
                                             "item?id=7&ref=x|Other bookmarks||||2023-07-22|"
                                             "2023-07-22")}
            << QStringList{"Bookmarks bar", "Bookmarks bar / Dev & Ops", "Other bookmarks"}
            << QStringList{} << 0;
        QTest::newRow("edge: micro- and milliseconds")
            << "edge.html"
            << QStringList{"BM00000001|Mail|https://mail.example.com/|Favorites bar||||"
                           "2023-03-28|2023-04-09",
                           "BM00000002|Maps|https://maps.example.com/|Favorites bar||||"
                           "2023-03-28|2023-03-28"}
            << QStringList{"Favorites bar"} << QStringList{} << 0;
        QTest::newRow("linkding: flat, tags and descriptions")
            << "linkding.html"
            << QStringList{"BM00000001|Sourdough bread|https://recipes.example.com/bread||"
                           "cooking|bread,weekend|Starter, flour, water & time.|2023-11-14|"
                           "2023-11-14",
                           "BM00000002|A post|https://blog.example.com/post|||||2023-11-14|"
                           "2023-11-14"}
            << QStringList{} << QStringList{"cooking"} << 0;
        QTest::newRow("buku: tags with outer commas")
            << "buku.html"
            << QStringList{"BM00000001|Manual|https://docs.example.com/manual|Buku bookmarks|"
                           "manuals|reference|The reference manual|2022-04-15|2022-04-15",
                           "BM00000002|Wiki|https://wiki.example.com/|Buku bookmarks||||"
                           "2022-04-15|2022-04-15"}
            << QStringList{"Buku bookmarks"} << QStringList{"manuals"} << 0;
    }
    void importingEachDialectGivesTheCatalogue()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, items);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, keyTerms);
        QFETCH(int, unusable);
        BookmarkCatalogue c(env);
        const auto summary = c.import(parsed(readFixture(file)));
        QVERIFY(summary);
        QCOMPARE(summary->added, int(items.size()));
        QCOMPARE(summary->unusable, unusable);
        QCOMPARE(summary->categoriesCreated, int(categories.size()));
        QCOMPARE(c.itemRows(), items);
        QCOMPARE(c.categoryNames(), categories);
        QCOMPARE(c.keyTermNames(), keyTerms);
    }

    void datesAreSecondsMillisecondsOrMicroseconds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("seconds") << " 1700000000 " << qint64(1700000000);
        QTest::newRow("milliseconds") << "1700000000123" << qint64(1700000000);
        QTest::newRow("microseconds") << "1700000000123456" << qint64(1700000000);
        // Read again as written, a date must stay the same date.
        QTest::newRow("beyond any date") << "100000000000000000" << qint64(0);
        QTest::newRow("too many digits") << "99999999999999999999" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("not a number") << "12abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void datesAreSecondsMillisecondsOrMicroseconds()
    {
        QFETCH(QString, value);
        QFETCH(qint64, seconds);
        QCOMPARE(secondsFromAttribute(value), seconds);
        QCOMPARE(secondsFromAttribute(QString::number(seconds)), seconds);
    }

    void firefoxExtrasAreRead()
    {
        const BookmarkList list = parsed(readFixture(QStringLiteral("firefox.html")));
        QCOMPARE(list.folders, 3);
        QCOMPARE(list.separators, 1);
        const Bookmark& essays = list.links.at(1);
        QCOMPARE(essays.shortcut, QStringLiteral("essays"));
        QCOMPARE(essays.iconUri, QStringLiteral("https://example.org/favicon.ico"));
        QVERIFY(essays.hasIcon);
    }

    void duplicatesAreSkippedUpdatedOrAdded_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("skipped");
        const QString old = "OLD1|Old title|https://a.example/|Kept||||2026-12-24|2026-12-24";
        const QString fresh = "BM00000001|B|https://b.example/|New|t1|t2|About B|2023-11-14|"
                              "2023-11-14";
        QTest::newRow("skip") << int(BookmarkDuplicates::Skip) << QStringList{fresh, old} << 1 << 0
                              << 2;
        QTest::newRow("update")
            << int(BookmarkDuplicates::Update)
            << QStringList{fresh, "OLD1|A again|https://a.example/|New|t3||About A|2026-12-24|"
                                  "2026-12-24"}
            << 1 << 2 << 0;
        QTest::newRow("add anyway")
            << int(BookmarkDuplicates::Add)
            << QStringList{"BM00000001|A new|https://a.example/|New|t3||About A|2023-11-14|"
                           "2023-11-14",
                           "BM00000002|B|https://b.example/|New|t1|t2|About B|2023-11-14|"
                           "2023-11-14",
                           "BM00000003|A again|https://a.example/|New|||"
                           "|2023-11-14|2023-11-14",
                           old}
            << 3 << 0 << 0;
    }
    void duplicatesAreSkippedUpdatedOrAdded()
    {
        QFETCH(int, policy);
        QFETCH(QStringList, items);
        QFETCH(int, added);
        QFETCH(int, updated);
        QFETCH(int, skipped);
        BookmarkCatalogue c(env);
        c.addItem(QStringLiteral("OLD1"), QStringLiteral("Old title"),
                  QStringLiteral("https://a.example/"), QStringLiteral("Kept"));
        const QByteArray file =
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<DL><p><DT><H3>New</H3><DL><p>\n"
            "<DT><A HREF=\"https://a.example/\" ADD_DATE=\"1700000000\" TAGS=\"t3\">A "
            "new</A><DD>About A\n"
            "<DT><A HREF=\"https://b.example/\" ADD_DATE=\"1700000000\" "
            "TAGS=\"t1,t2\">B</A><DD>About B\n"
            "<DT><A HREF=\"https://a.example/\" ADD_DATE=\"1700000000\">A again</A>\n"
            "</DL><p></DL><p>";
        BookmarkImport survey(*c.items, *c.categories, *c.keyTerms);
        QCOMPARE(survey.load(parsed(file)), int(NoError));
        QCOMPARE(survey.survey().inCatalogue, 2);
        const auto s = c.import(parsed(file), BookmarkDuplicates(policy));
        QVERIFY(s);
        QCOMPARE(s->added, added);
        QCOMPARE(s->updated, updated);
        QCOMPARE(s->skipped, skipped);
        QCOMPARE(c.itemRows(), items);
    }

    void identifiersSkipThoseInUse()
    {
        BookmarkCatalogue c(env);
        c.addItem(QStringLiteral("WEB0000002"), QStringLiteral("taken"),
                  QStringLiteral("https://taken.example/"));
        BookmarkImport work(*c.items, *c.categories, *c.keyTerms);
        QVERIFY(!work.setPrefix(QStringLiteral("TOOLONGX")));
        QVERIFY(!work.setPrefix(QStringLiteral("A B")));
        QVERIFY(work.setPrefix(QStringLiteral("web")));
        QCOMPARE(work.load(parsed("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A "
                                  "HREF=http://1.example>1</A><DT><A "
                                  "HREF=http://2.example>2</A></DL>")),
                 int(NoError));
        QCOMPARE(work.begin(), int(NoError));
        while (work.step(10)) {
        }
        QCOMPARE(work.commit(), int(NoError));
        const QStringList rows = c.itemRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].startsWith(QStringLiteral("web0000001|1|")));
        QVERIFY(rows[1].startsWith(QStringLiteral("WEB0000002|taken|")));
        QVERIFY(rows[2].startsWith(QStringLiteral("web0000003|2|")));
    }

    void cancelledImportLeavesNothing()
    {
        BookmarkCatalogue c(env);
        c.addItem(QStringLiteral("OLD1"), QStringLiteral("Old"), QStringLiteral("https://a/x"));
        const QStringList before = c.itemRows();
        QString html = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>");
        for (int i = 0; i < 50; ++i)
            html += QStringLiteral("<DT><H3>F%1</H3><DL><DT><A HREF=\"https://e/%1\" "
                                   "TAGS=\"k%1\">L%1</A></DL>")
                        .arg(i);
        BookmarkImport work(*c.items, *c.categories, *c.keyTerms);
        QCOMPARE(work.load(parsed(html.toUtf8())), int(NoError));
        QCOMPARE(work.begin(), int(NoError));
        QVERIFY(work.step(20));
        QCOMPARE(work.done(), 20);
        work.cancel();
        QCOMPARE(c.itemRows(), before);
        QCOMPARE(c.categoryNames(), QStringList{});
        QCOMPARE(c.keyTermNames(), QStringList{});
    }

    void hostileInputGivesAMessageOrACleanImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("urls");
        const int ok = int(ParseStatus::Ok), notB = int(ParseStatus::NotBookmarks);
        const QByteArray head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
        QTest::newRow("empty") << QByteArray() << notB << QStringList{};
        QTest::newRow("plain text") << QByteArray("just some words\n") << notB << QStringList{};
        QTest::newRow("a web page")
            << QByteArray("<html><body><a href=x>x</a></body></html>") << notB << QStringList{};
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR<<<\xff\xfe", 21)
                                << notB << QStringList{};
        QTest::newRow("stray and missing list ends")
            << head + "</DL></DL><DL><DT><H3>A</H3><DL><DT><A HREF=\"http://a\">a</A></DL></DL>"
                      "</DL><DT><A HREF=\"http://b\">b</A><DL><DL>"
            << ok << QStringList{"http://a", "http://b"};
        QTest::newRow("unclosed tags")
            << head + "<DL><DT><A HREF='http://c'>c<DT><H3>F<DL><DT><A HREF=http://d>d" << ok
            << QStringList{"http://c", "http://d"};
        QTest::newRow("utf-16 with a byte order mark")
            << QByteArray("\xff\xfe", 2) +
                   QByteArray(reinterpret_cast<const char*>(
                                  QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A "
                                                 "HREF=\"http://\u00e9\">t</A></DL>")
                                      .utf16()),
                              2 * 63)
            << ok << QStringList{QString::fromUtf8("http://\u00e9")};
        QTest::newRow("single-byte code page")
            << head + "<DL><DT><A HREF=\"http://caf\xe9/\x80\">x</A></DL>" << ok
            << QStringList{QString::fromUtf8("http://caf\u00e9/\u20ac")};
        QTest::newRow("a long run of ampersands")
            << head + "<DL><DT><A HREF=\"http://f\">" + QByteArray(2'000'000, '&') + "</A></DL>"
            << ok << QStringList{"http://f"};
        QTest::newRow("a tag of a million attributes")
            << head + "<DL><DT><A HREF=\"http://g\"" +
                   QByteArray(2'000'000, ' ').replace("  ", " a") + ">g</A></DL>"
            << ok << QStringList{"http://g"};
        QTest::newRow("huge attribute") << head + "<DL><DT><A HREF=\"http://e\" ICON=\"" +
                                               QByteArray(4'000'000, 'A') + "\">e</A></DL>"
                                        << ok << QStringList{"http://e"};
    }
    void hostileInputGivesAMessageOrACleanImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QStringList, urls);
        BookmarkList list;
        QCOMPARE(int(parse(bytes, list)), status);
        QCOMPARE(::urls(list), urls);
    }

    void deepNestingKeepsAHundredFolders()
    {
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
        for (int i = 0; i < 100000; ++i)
            html += "<DT><H3>f</H3><DL>";
        html += "<DT><A HREF=\"http://deep\">deep</A>";
        BookmarkList list;
        QCOMPARE(parse(html, list), ParseStatus::Ok);
        QCOMPARE(list.links.size(), 1);
        QCOMPARE(list.links[0].folders.size(), MaximumFolderDepth);
        QVERIFY(categoryOf(list.links[0].folders).size() <= 100);
    }

    void unsafeAddressesAreNotImported_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://example.com/a?b" << true;
        QTest::newRow("ftp") << "ftp://example.com/" << true;
        QTest::newRow("file") << "file:///home/a.pdf" << true;
        QTest::newRow("script") << "JavaScript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>" << false;
        QTest::newRow("browser query") << "place:sort=8" << false;
        QTest::newRow("an option") << "--disable-web-security" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        QTest::newRow("drive") << "c:\\x.html" << false;
        QTest::newRow("control") << "http://a/\nb" << false;
        QTest::newRow("too long") << "http://a/" + QString(1000, u'x') << false;
    }
    void unsafeAddressesAreNotImported()
    {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        QCOMPARE(usableAddress(url), usable);
    }

    void largeFilesAreReadOrRefused()
    {
        // About 50 MB of links reads in one pass; a file over the limit is refused.
        const QByteArray one =
            "<DT><A HREF=\"https://example.com/a-fairly-long-address/0123456789\" "
            "ADD_DATE=\"1700000000\" TAGS=\"a,b\">A title of some length</A>\n";
        QByteArray big = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>";
        const int n = int(50'000'000 / one.size());
        big.reserve(qsizetype(n) * one.size() + 64);
        for (int i = 0; i < n; ++i)
            big += one;
        BookmarkList list;
        QCOMPARE(parse(big, list), ParseStatus::Ok);
        QCOMPARE(int(list.links.size()), n);
        big.resize(MaximumFileBytes + 1, ' ');
        QCOMPARE(parse(big, list), ParseStatus::TooLarge);
        // Short links by the million are refused before they fill the memory.
        big = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>";
        for (int i = 0; i <= MaximumLinks; ++i)
            big += "<A HREF=x>";
        QCOMPARE(parse(big, list), ParseStatus::TooManyLinks);
        QCOMPARE(list.links.size(), 0);
    }

    // What the makers of other files meant: a link inside a description is
    // the description's text, and the character set a file declares is the
    // one it is read in (after a byte order mark, before UTF-8).
    void descriptionsAndCharacterSets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("links"); // title|url|description
        const QByteArray head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
        QTest::newRow("a picture link in a description")
            << head + "<DL><p><DT><A HREF=\"https://shaarli.example/a\" ADD_DATE=\"1700000000\">"
                      "Post</A>\n<DD>See <a href=\"https://shaarli.example/a\"><img "
                      "src=\"https://t.example/a.jpg\" alt=\"thumb\"></a> here\n"
                      "<DT><A HREF=\"https://next.example/\">Next</A>\n</DL><p>"
            << QStringList{
                   "Post|https://shaarli.example/a|See <a href=\"https://shaarli.example/a\">"
                   "<img src=\"https://t.example/a.jpg\" alt=\"thumb\"></a> here",
                   "Next|https://next.example/|"};
        const QByteArray macRoman = "B\x8ar \x9a \x8e"; // ä, ö, é in Mac Roman
        for (const char* declared : {"x-mac-roman", "X-MAC-SYSTEM", "macintosh"})
            QTest::newRow(declared)
                << head + "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" +
                       declared + "\">\n<DL><p><DT><A HREF=\"https://m.example/\">" + macRoman +
                       "</A></DL>"
                << QStringList{QString::fromUtf8("Bär ö é|https://m.example/|")};
        QTest::newRow("a declared Cyrillic set")
            << head + "<meta charset='windows-1251'><DL><DT><A HREF=https://r.example/>\xcc\xe8\xf0"
                      "</A></DL>"
            << QStringList{QString::fromUtf8("Мир|https://r.example/|")};
        QTest::newRow("the byte order mark before the declaration")
            << "\xef\xbb\xbf" + head +
                   "<META CONTENT=\"text/html; charset=x-mac-roman\">"
                   "<DL><DT><A HREF=https://u.example/>\xc3\xa4</A></DL>"
            << QStringList{QString::fromUtf8("ä|https://u.example/|")};
        QTest::newRow("UTF-8 declared, the Western code page written")
            << head + "<META CONTENT=\"text/html; charset=UTF-8\"><DL><DT><A "
                      "HREF=https://w.example/>\xe4\x80</A></DL>"
            << QStringList{QString::fromUtf8("ä€|https://w.example/|")};
    }
    void descriptionsAndCharacterSets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, links);
        QStringList seen;
        for (const Bookmark& b : parsed(bytes).links)
            seen << b.title + u'|' + b.url + u'|' + b.description;
        QCOMPARE(seen, links);
    }

    // With every count showing, the import window shows each line and
    // choice at its natural size, none over another.
    void importWindowShowsEveryCountAndChoice()
    {
        {
            BookmarkCatalogue c(env);
            c.addItem(QStringLiteral("OLD1"), QStringLiteral("Old"),
                      QStringLiteral("https://kept.example/"));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("all.html"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><H3>F</H3><DL><p>"
                "<DT><A HREF=\"https://kept.example/\">Kept</A>"
                "<DT><A HREF=\"https://twice.example/\">Once</A>"
                "<DT><A HREF=\"https://twice.example/\">Twice</A>"
                "<DT><A HREF=\"javascript:alert(1)\">Script</A></DL><p></DL><p>");
        f.close();
        // In the frame, as the user opens it.
        QMdiArea frame;
        frame.resize(1200, 900);
        frame.show();
        env.services->setMdiArea(&frame);
        auto noFrame = qScopeGuard([&] { env.services->setMdiArea(nullptr); });
        env.asker->setNextFile(path);
        env.services->start(QStringLiteral("IMPORTBOOKMARKS"));
        BookmarkImportWindow* w = nullptr;
        QTRY_VERIFY((w = env.window<BookmarkImportWindow>("IMPORTBOOKMARKS")) &&
                    w->importButton()->isEnabled());
        QVERIFY(w->subWindow());
        QVERIFY2(w->surveyLabel()->text().contains(QStringLiteral(
                     "Folders: 1\nLinks: 4\nAlready in the catalogue: 1\nRepeated in the file: "
                     "1\nWithout a usable address: 1")),
                 qPrintable(w->surveyLabel()->text()));
        QList<QWidget*> shown{w->surveyLabel(), w->skipButton(),  w->updateButton(),
                              w->addButton(),   w->prefixEntry(), w->importButton()};
        QTRY_VERIFY(w->surveyLabel()->height() >= w->surveyLabel()->sizeHint().height());
        QList<QRect> boxes;
        for (QWidget* c : shown) {
            QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
            QVERIFY2(c->width() >= c->sizeHint().width() && c->height() >= c->sizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2x%3 < %4x%5")
                                    .arg(QString::fromLatin1(c->metaObject()->className()))
                                    .arg(c->width())
                                    .arg(c->height())
                                    .arg(c->sizeHint().width())
                                    .arg(c->sizeHint().height())));
            const QRect box(c->mapTo(w, QPoint(0, 0)), c->size());
            QVERIFY(w->rect().contains(box));
            for (const QRect& other : boxes)
                QVERIFY(!box.intersects(other));
            boxes << box;
        }
        w->cancelButton()->click();
        QTRY_VERIFY(!env.window<BookmarkImportWindow>("IMPORTBOOKMARKS"));
    }

    void exportWritesFoldersLinksAndPages()
    {
        BookmarkCatalogue c(env);
        c.addItem(QStringLiteral("I1"), QStringLiteral("Tom & \"Jerry\" <3>"),
                  QStringLiteral("https://t.example/?a=1&b=\"2\""), QStringLiteral("Cartoons"));
        c.addItem(QStringLiteral("I2"), QStringLiteral("Loose"), QStringLiteral("https://l/"));
        RecordBuffer& p = c.pages->buffer();
        p.clear();
        p.setValue(QStringLiteral("WEB1:WEBPAGE_ID"), QStringLiteral("P1"));
        p.setValue(QStringLiteral("WEB1:NETADDR_ID"), QStringLiteral("I1"));
        p.setValue(QStringLiteral("WEB1:TITLE"), QStringLiteral("Episodes"));
        p.setValue(QStringLiteral("WEB1:URL"), QStringLiteral("https://t.example/episodes"));
        QCOMPARE(c.pages->add(), int(NoError));
        ExportFolder root;
        QCOMPARE(exportCatalogue(*c.items, *c.categories, *c.pages, root), int(NoError));
        const QString html = QString::fromUtf8(write(root));
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n")));
        QVERIFY(html.contains(QStringLiteral("charset=UTF-8")));
        QVERIFY2(html.contains(QStringLiteral(
                     "    <DT><H3>Cartoons</H3>\n    <DL><p>\n        <DT><A "
                     "HREF=\"https://t.example/?a=1&amp;b=&quot;2&quot;\" ADD_DATE=\"1798070400\" "
                     "LAST_MODIFIED=\"1798070400\">Tom &amp; \"Jerry\" &lt;3&gt;</A>\n"
                     "        <DT><H3>Tom &amp; \"Jerry\" &lt;3&gt;</H3>\n        <DL><p>\n"
                     "            <DT><A HREF=\"https://t.example/episodes\">Episodes</A>\n")),
                 qPrintable(html));
        // Read back, the pages are links in a folder below the item's category.
        const BookmarkList back = parsed(write(root));
        QCOMPARE(urls(back), (QStringList{"https://t.example/?a=1&b=\"2\"",
                                          "https://t.example/episodes", "https://l/"}));
        QCOMPARE(back.links[0].title, QStringLiteral("Tom & \"Jerry\" <3>"));
        QCOMPARE(back.links[1].folders,
                 (QStringList{"Cartoons", QStringLiteral("Tom & \"Jerry\" <3>")}));
    }

    void exportThenImportGivesTheSameCatalogue()
    {
        QStringList items, categories, keyTerms;
        QByteArray exported;
        {
            BookmarkCatalogue c(env);
            QVERIFY(c.import(parsed(readFixture(QStringLiteral("firefox.html")))));
            QVERIFY(c.import(parsed(readFixture(QStringLiteral("linkding.html")))));
            // A category without items travels as an empty folder.
            RecordBuffer& w = c.categories->buffer();
            w.clear();
            w.setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("Empty <one>"));
            QCOMPARE(c.categories->add(), int(NoError));
            ExportFolder root;
            QCOMPARE(exportCatalogue(*c.items, *c.categories, *c.pages, root), int(NoError));
            exported = write(root);
            items = c.itemRows();
            categories = c.categoryNames();
            keyTerms = c.keyTermNames();
        }
        for (const char* f : {"NETADDR", "WEBTYPES", "KEYTERMS", "WEBPAGES"})
            QCOMPARE(env.data->file(QString::fromLatin1(f))->removeFile(), int(NoError));
        BookmarkCatalogue empty(env);
        QCOMPARE(empty.itemRows(), QStringList{});
        const auto s = empty.import(parsed(exported));
        QVERIFY(s);
        // Identifiers are made anew; everything else comes back as it was.
        auto withoutIds = [](QStringList rows) {
            for (QString& r : rows)
                r = r.section(u'|', 1);
            rows.sort();
            return rows;
        };
        // Every tag too: the key term and the further ones.
        QCOMPARE(withoutIds(empty.itemRows()), withoutIds(items));
        QCOMPARE(empty.categoryNames().size() + 1, categories.size());
        QVERIFY(exported.contains("<H3>Empty &lt;one&gt;</H3>"));
        QCOMPARE(empty.keyTermNames(), keyTerms);
    }

    void importWindowShowsTheFileAndImportsIt()
    {
        {
            BookmarkCatalogue c(env);
            c.addItem(QStringLiteral("OLD1"), QStringLiteral("Old"),
                      QStringLiteral("https://tools.example.com/"));
        }
        env.asker->setNextFile(fixture(QStringLiteral("firefox.html")));
        env.services->start(QStringLiteral("IMPORTBOOKMARKS"));
        BookmarkImportWindow* w = nullptr;
        QTRY_VERIFY((w = env.window<BookmarkImportWindow>("IMPORTBOOKMARKS")) &&
                    w->importButton()->isEnabled());
        const QString survey = w->surveyLabel()->text();
        QVERIFY2(survey.contains(QStringLiteral("Folders: 3")) &&
                     survey.contains(QStringLiteral("Links: 5")) &&
                     survey.contains(QStringLiteral("Already in the catalogue: 1")) &&
                     survey.contains(QStringLiteral("Without a usable address: 1")),
                 qPrintable(survey));
        w->updateButton()->click();
        w->prefixEntry()->setText(QStringLiteral("FX"));
        w->importButton()->click();
        QTRY_VERIFY(!env.window<BookmarkImportWindow>("IMPORTBOOKMARKS"));
        const auto& asked = env.asker->asked();
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[1].message.text.contains(QStringLiteral("Items added: 3|Items updated: 1")));
        BookmarkCatalogue c(env);
        const QStringList rows = c.itemRows();
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows[0].startsWith(QStringLiteral("FX00000001|Essays & Notes|")));
        QVERIFY(rows[3].startsWith(
            QStringLiteral("OLD1|Tools|https://tools.example.com/|Bookmarks Toolbar|tools")));
    }

    void importWindowCancelLeavesNothing()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("many.html")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><H3>Many</H3><DL>");
        for (int i = 0; i < 20 * BookmarkImportWindow::StepSize; ++i)
            f.write(QStringLiteral("<DT><A HREF=\"https://m/%1\">m%1</A>\n").arg(i).toUtf8());
        f.close();
        env.asker->setNextFile(f.fileName());
        env.services->start(QStringLiteral("IMPORTBOOKMARKS"));
        BookmarkImportWindow* w = nullptr;
        QTRY_VERIFY((w = env.window<BookmarkImportWindow>("IMPORTBOOKMARKS")) &&
                    w->importButton()->isEnabled());
        w->importButton()->click();
        QTRY_VERIFY(w->progressBar()->value() > 0);
        QVERIFY(w->isImporting());
        w->cancelButton()->click();
        QTRY_VERIFY(!env.window<BookmarkImportWindow>("IMPORTBOOKMARKS"));
        QVERIFY(env.asker->asked().last().message.text.contains(QStringLiteral("cancelled")));
        BookmarkCatalogue c(env);
        QCOMPARE(c.itemRows(), QStringList{});
        QCOMPARE(c.categoryNames(), QStringList{});
    }

    void importWindowRefusesWhatIsNoBookmarkFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("not bookmarks")
            << QByteArray("hello") << qint64(0) << "is not a browser bookmark file";
        QTest::newRow("too large")
            << QByteArray() << MaximumFileBytes + 1 << "is larger than 64 MB";
    }
    void importWindowRefusesWhatIsNoBookmarkFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("in.html")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        if (size)
            QVERIFY(f.resize(size)); // sparse: nothing of it is read
        f.close();
        env.asker->setNextFile(f.fileName());
        env.services->start(QStringLiteral("IMPORTBOOKMARKS"));
        QTRY_COMPARE(env.asker->asked().size(), 2);
        QVERIFY2(env.asker->asked()[1].message.text.contains(message),
                 qPrintable(env.asker->asked()[1].message.text));
        QTRY_VERIFY(!env.window<BookmarkImportWindow>("IMPORTBOOKMARKS"));
    }

    void exportWindowWritesTheChosenFile()
    {
        {
            BookmarkCatalogue c(env);
            c.addItem(QStringLiteral("I1"), QStringLiteral("One"), QStringLiteral("https://1/"),
                      QStringLiteral("Cat"));
            int n = 2;
            for (const char* url : {"javascript:alert(1)", "JavaScript:alert(2)",
                                    " data:text/html,<b>x</b>", "VBScript:msgbox"})
                c.addItem(QStringLiteral("I%1").arg(n++), QStringLiteral("Script"),
                          QString::fromLatin1(url), QStringLiteral("Cat"));
            RecordBuffer& p = c.pages->buffer();
            p.clear();
            p.setValue(QStringLiteral("WEB1:WEBPAGE_ID"), QStringLiteral("P1"));
            p.setValue(QStringLiteral("WEB1:NETADDR_ID"), QStringLiteral("I1"));
            p.setValue(QStringLiteral("WEB1:URL"), QStringLiteral("java\tscript:alert(3)"));
            QCOMPARE(c.pages->add(), int(NoError));
        }
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.html"));
        env.asker->setNextFile(out);
        env.services->start(QStringLiteral("EXPORTBOOKMARKS"));
        QTRY_COMPARE(env.asker->asked().size(), 2);
        QVERIFY(env.asker->asked()[0].file.save);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        const BookmarkList back = parsed(written);
        QCOMPARE(urls(back), QStringList{"https://1/"});
        QCOMPARE(back.links[0].folders, QStringList{"Cat"});
        // Links that would run a script in the browser stay out, in any
        // spelling a browser reads, and the message says how many.
        QVERIFY2(!written.toLower().contains("script") && !written.contains("data:"), written);
        QVERIFY2(env.asker->asked()[1].message.text.contains(
                     QStringLiteral("(javascript:, data:, vbscript:): 5")),
                 qPrintable(env.asker->asked()[1].message.text));
    }
};

QTEST_MAIN(TestBookmarks)
#include "test_bookmarks.moc"
