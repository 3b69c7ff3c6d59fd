// krfloppy as its user meets it: a site or page changed through its menus
// keeps, as stored, every field its forms do not show; the procedures of the
// address book, the backup, the floppy and the viewer set are not there.

#include "app/frame_harness.h"
#include "app/frame_lists.h"
#include "data/catalog_fixture.h"
#include "engine/widgets/tree_window.h"
#include "viewer/viewer_frame.h"
#include "viewer/viewer_procedures.h"

#include <QAbstractButton>
#include <sqlite3.h>

using namespace koral;
using namespace koral::test;

namespace {

// The columns of one record exactly as the file holds them: each value's
// storage class and bytes.
QStringList storedColumns(const char* file, const char* keyColumn, const QString& key,
                          const QStringList& columns)
{
    sqlite3* db = nullptr;
    const QByteArray path = QByteArray(file) + ".sqlite";
    QStringList out;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("typeof(\"%1\") || ':' || hex(\"%1\")").arg(c);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" = ?")
                               .arg(parts.join(u','), QLatin1String(file), QLatin1String(keyColumn))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < int(columns.size()); ++i)
                out << columns[i] + u'=' +
                           QString::fromUtf8(
                               reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

const QStringList SiteHidden = {"USERDEF01", "USERDEF02",  "USERDEF03", "USERDEF04",
                                "USERDEF05", "USERDEF06",  "USERDEF07", "USERDEF08",
                                "USER_ID",   "PASSWORD",   "WEBMASTER", "CONTACTPERSON",
                                "POSITION",  "EMAIL_ADDR", "PHONE",     "FAXNO"};
const QStringList PageHidden = {"USER_ID", "PASSWORD"};

} // namespace

class TestViewerEdition : public QObject
{
    Q_OBJECT

    UnknownProcedureGuard m_unknownProcedures;
    ReferenceFiles files;

    // The control of a form's field, by the field's full name.
    static QWidget* fieldControl(FormWindow* form, const QString& field)
    {
        for (int i = 0; i < form->engine().fieldCount(); ++i)
            if (form->engine().field(i).field == field)
                return form->control(i);
        return nullptr;
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init()
    {
        files.setUp(Edition::Viewer);
        // What krfloppy registers at start.
        registerViewerProcedures(*files.services, *files.opener);
    }
    void cleanup()
    {
        files.tearDown();
        FieldCipher::clearKey();
        m_unknownProcedures.check();
    }

    void changeKeepsWhatTheFormDoesNotShow_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("title"); // the window title while changing
        // krfloppy never loads the secrets key: the passwords stay sealed.
        QTest::addColumn<bool>("withKey");
        const QString sites = "Browse/Update:   &Item List (Files, Home Pages)";
        const QString pages = "Browse/Update:   Web &Pages (allocated to Home Pages)";
        QTest::newRow("site") << sites << "BROWSENETADDR"
                              << "UPDATENETADDR"
                              << "NETADDR"
                              << "NETADDR_ID" << SiteHidden
                              << "Changing a Web Site  (https://example.org/)" << false;
        QTest::newRow("site, key present")
            << sites << "BROWSENETADDR"
            << "UPDATENETADDR"
            << "NETADDR"
            << "NETADDR_ID" << SiteHidden << "Changing a Web Site  (https://example.org/)" << true;
        QTest::newRow("page") << pages << "BROWSEWEBPAGES"
                              << "UPDATEWEBPAGES"
                              << "WEBPAGES"
                              << "WEBPAGE_ID" << PageHidden
                              << "Update additional Web Pages (allocated to an item or a home "
                                 "page)  (https://example.org/a)"
                              << false;
    }
    void changeKeepsWhatTheFormDoesNotShow()
    {
        QFETCH(QString, menu);
        QFETCH(QString, list);
        QFETCH(QString, form);
        QFETCH(QString, file);
        QFETCH(QString, keyColumn);
        QFETCH(QStringList, hidden);
        QFETCH(QString, title);
        QFETCH(bool, withKey);
        // Written by the full edition, which seals the passwords.
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TITLE", "Example"},
                            {"NET:URL", "https://example.org/"},
                            {"NET:USERDEF01", "first  "},
                            {"NET:USERDEF02", QStringLiteral("Zürich ñ")},
                            {"NET:USERDEF03", "x"},
                            {"NET:USERDEF04", "  leading"},
                            {"NET:USERDEF05", "80000"},
                            {"NET:USERDEF06", "1"},
                            {"NET:USERDEF07", "-1234567.8912"},
                            {"NET:USERDEF08", "0.0001"},
                            {"NET:USER_ID", "me@example"},
                            {"NET:PASSWORD", "s3cret pass"},
                            {"NET:WEBMASTER", "line one\nline two  "},
                            {"NET:CONTACTPERSON", "A. Person"},
                            {"NET:POSITION", "Editor"},
                            {"NET:EMAIL_ADDR", "a@example.org; b@example.org"},
                            {"NET:PHONE", "+41 1 234"},
                            {"NET:FAXNO", "+41 1 235"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:TITLE", "Page"},
                            {"WEB1:URL", "https://example.org/a"},
                            {"WEB1:USER_ID", "page user"},
                            {"WEB1:PASSWORD", "page pass"}}),
                 NoError);
        const QString key = file == "NETADDR" ? "A1" : "P1";
        const QString prefix = file == "NETADDR" ? "NET:" : "WEB1:";
        const QByteArray label = file.toLatin1();
        const QByteArray keyName = keyColumn.toLatin1();
        const QStringList before = storedColumns(label, keyName, key, hidden);
        QCOMPARE(before.size(), hidden.size());
        QVERIFY2(
            before.filter("PASSWORD=")
                .constFirst()
                .startsWith("PASSWORD=text:" + QByteArray(FieldCipher::Prefix).toHex().toUpper()),
            "the password is held sealed");
        if (!withKey)
            FieldCipher::clearKey();

        ViewerFrame frame;
        opensLists(files, frame, {{menu, list}});
        BrowseWindow* browse = files.list(list.toLatin1());
        QTRY_COMPARE(int(browse->engine().queue().size()), 1);
        browse->button("Change")->click();
        FormWindow* window = files.openForm(form.toLatin1());
        QVERIFY(window);
        QCOMPARE(window->engine().windowTitle(), title);
        for (const QString& column : hidden)
            QVERIFY2(!fieldControl(window, prefix + column), qPrintable(column));
        typeInto(fieldControl(window, prefix + "TITLE"), "Renamed");
        window->okButton()->click();
        QTRY_VERIFY(!files.form(form.toLatin1()));

        QCOMPARE(storedColumns(label, keyName, key, {"TITLE"}),
                 QStringList{"TITLE=text:" + QByteArray("Renamed").toHex().toUpper()});
        QCOMPARE(storedColumns(label, keyName, key, hidden), before);
    }

    // A new site or page in krfloppy: the site form titled by its own texts,
    // the texts that differ, and nothing to recall but the fields shown.
    void newRecordForms_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("control"); // a button's tooltip or a check box's text
        QTest::addColumn<QStringList>("history");
        QTest::newRow("site") << "Browse/Update:   &Item List (Files, Home Pages)"
                              << "BROWSENETADDR"
                              << "UPDATENETADDR"
                              << "Adding a Web Site  (New)"
                              << "Adding a Web Site"
                              << "Access this Web Site on the Internet (Home Page)"
                              << QStringList{
                                     "NET:NETADDR_ID",     "NET:DATE_ENTERED", "NET:DATE_UPDATED",
                                     "NET:FILENAME",       "NET:TITLE",        "NET:FOLLOW_UP",
                                     "NET:FOLLOW_UP_DATE", "NET:IMPORTANCE",   "NET:TICK"};
        QTest::newRow("page") << "Browse/Update:   Web &Pages (allocated to Home Pages)"
                              << "BROWSEWEBPAGES"
                              << "UPDATEWEBPAGES"
                              << "Update additional Web Pages (allocated to an item or a home "
                                 "page)  (New)"
                              << "Adding a  Web Page Record"
                              << "Flag (impor&tant)"
                              << QStringList{"WEB1:WEBPAGE_ID",     "WEB1:DATE_ENTERED",
                                             "WEB1:DATE_UPDATED",   "WEB1:TITLE",
                                             "WEB1:FOLLOW_UP_DATE", "WEB1:FILENAME",
                                             "WEB1:IMPORTANCE",     "WEB1:TICK"};
    }
    void newRecordForms()
    {
        QFETCH(QString, menu);
        QFETCH(QString, list);
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(QString, control);
        QFETCH(QStringList, history);
        ViewerFrame frame;
        opensLists(files, frame, {{menu, list}});
        QTRY_VERIFY(frame.browseAction(InsertButton)->isEnabled());
        frame.browseAction(InsertButton)->trigger();
        FormWindow* window = files.openForm(form.toLatin1());
        QVERIFY(window);
        QCOMPARE(window->engine().windowTitle(), title);
        QCOMPARE(window->engine().actionMessage(), action);
        QStringList shown;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(window))
                shown << b->text() << b->toolTip();
        QVERIFY2(shown.contains(control), qPrintable(control));
        QStringList recalled;
        for (int i = 0; i < window->engine().fieldCount(); ++i)
            if (window->engine().field(i).history)
                recalled << window->engine().field(i).field;
        QCOMPARE(recalled, history);
    }

    // krfloppy cannot open the sealed passwords, yet a site or page that
    // holds one shows purple in the tree and the pages list as it does in the
    // full edition.
    void passwordsShowPurpleUnopened()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "Work"}}), NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "S1"},
                            {"NET:TYPE", "Work"},
                            {"NET:TITLE", "Guarded site"},
                            {"NET:PASSWORD", "pw"}}),
                 NoError);
        QCOMPARE(
            addRecord(*files.data, "NETADDR",
                      {{"NET:NETADDR_ID", "S2"}, {"NET:TYPE", "Work"}, {"NET:TITLE", "Open site"}}),
            NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "S1"},
                            {"WEB1:TITLE", "Guarded page"},
                            {"WEB1:PASSWORD", "pw"}}),
                 NoError);
        FieldCipher::clearKey();
        const qint32 purple = 8388736, navy = 8388608;

        ViewerFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        findMenuAction(frame.menuBar(),
                       "&Data && Information > &Tree Display:        Items by Category / Title")
            ->trigger();
        TreeWindow* tree = nullptr;
        QTRY_VERIFY(
            (tree = qobject_cast<TreeWindow*>(files.services->instance("TREEBYCATEGORYTITLE"))));
        tree->button("Expand All")->click();
        QTRY_COMPARE(tree->tree()->rowCount(), 5);
        QMap<QString, qint32> shown;
        for (int r = 1; r <= tree->tree()->rowCount(); ++r)
            shown[tree->engine().row(r).text.trimmed()] = tree->engine().row(r).colours.text;
        QCOMPARE(shown.value("Guarded site"), purple);
        QCOMPARE(shown.value("Guarded page"), purple);
        QCOMPARE(shown.value("Open site"), navy);

        findMenuAction(
            frame.menuBar(),
            "&Data && Information > Browse/Update:   Web &Pages (allocated to Home Pages)")
            ->trigger();
        BrowseWindow* pages = nullptr;
        QTRY_VERIFY((pages = files.list("BROWSEWEBPAGES")));
        QTRY_COMPARE(int(pages->engine().queue().size()), 1);
        QCOMPARE(pages->engine().queue().front().colours[2].text, purple);
    }

    // What the full edition has and krfloppy lacks: nothing answers to it,
    // and a start opens nothing.
    void absentProcedures_data()
    {
        QTest::addColumn<QString>("procedure");
        for (const char* p :
             {"TREEWEBSITESBYCATEGORY", "BROWSEEMAIL", "UPDATEEMAIL", "BROWSEMAILAPP",
              "UPDATEMAILAPP", "BROWSEEMAILCATEGORIES", "UPDATEEMCATEG", "TREEEMAILBYCATEGORY",
              "KORALFLOPPY", "FORMATFLOPPY", "STANDARDBACKUP"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void absentProcedures()
    {
        QFETCH(QString, procedure);
        ViewerFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QVERIFY(!files.services->isRegistered(procedure));
        QTest::ignoreMessage(QtWarningMsg, qPrintable("No procedure answers to " + procedure));
        QVERIFY(!files.services->start(procedure));
        QCOMPARE(m_unknownProcedures.take(), QStringList{procedure});
        QTest::qWait(20);
        QVERIFY(files.services->windows().isEmpty());
        QVERIFY(frame.mdiArea()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestViewerEdition)
#include "test_viewer_edition.moc"
