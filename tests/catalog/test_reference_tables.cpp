// The reference-table procedures: their declarations against the tables they
// are written from, and the lists and forms at work over real files with
// real widgets.

#include "catalog/browsers.h"
#include "catalog/key_terms.h"
#include "catalog/notes.h"
#include "catalog/viewers.h"
#include "catalog/web_types.h"
#include "data/catalog_fixture.h"
#include "engine/launcher.h"
#include "engine/list_format.h"
#include "reference_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabWidget>

using namespace koral;
using namespace koral::test;

namespace {

const BrowseDecl* browseNamed(const QString& name)
{
    for (const BrowseDecl* p : {&selectWebTypes(), &browseWebTypes(), &browseBrowsers(),
                                &browseKeyTerms(), &browseNotes(), &browseViewers()})
        if (p->procedure == name)
            return p;
    return nullptr;
}

const FormDecl* formNamed(const QString& name)
{
    for (const FormDecl* f : {&updateWebTypes(), &updateBrowsers(), &updateKeyTerms(),
                              &updateNotes(), &updateViewers()})
        if (f->procedure == name)
            return f;
    return nullptr;
}

QString describe(const FormFieldDecl& f)
{
    switch (f.control) {
    case FormControl::Memo:
        return QStringLiteral("memo");
    case FormControl::Check:
        return QStringLiteral("check");
    case FormControl::Drop:
        return QStringLiteral("drop");
    case FormControl::Image:
        return QStringLiteral("image");
    case FormControl::Entry:
        break;
    }
    return f.picture + (f.calendar ? QStringLiteral(" calendar") : QString());
}

// Records the programs started instead of starting them.
class RecordingRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& folder) override
    {
        started << (QStringList{program} + arguments).join(u'|') + QStringLiteral(" in ") + folder;
        return true;
    }
    QStringList started;
};

// UPDATENETADDR and UPDATEWEBPAGES as far as the key-term lists need them: it
// notes the record it was called with and, for an insert, adds it.
class StandInForm final : public ProcedureWindow
{
public:
    StandInForm(const ProcedureStart& s, QStringList* log, const char* idField,
                const char* keyField)
        : ProcedureWindow(s), m_log(log), m_idField(idField), m_keyField(keyField)
    {}

protected:
    void handleWindowEvent(WindowEvent event, int control) override
    {
        if (event == WindowEvent::Opened) {
            const QString label = procedure() == u"UPDATENETADDR" ? QStringLiteral("NETADDR")
                                                                  : QStringLiteral("WEBPAGES");
            KeyedFile* f = context().data().file(label);
            *m_log << QStringLiteral("%1 %2 %3")
                          .arg(procedure())
                          .arg(request())
                          .arg(f->buffer().value(m_keyField).toString().trimmed());
            if (request() == GlobalCodes::InsertRecord) {
                f->buffer().setValue(m_idField, QStringLiteral("NEW1"));
                if (f->add() == NoError)
                    setResponse(GlobalCodes::RequestCompleted);
            }
            post(WindowEvent::CloseWindow);
        }
        ProcedureWindow::handleWindowEvent(event, control);
    }

private:
    QStringList* m_log;
    QString m_idField, m_keyField;
};

// Calls a procedure from host and keeps the response it leaves.
QCoro::Task<> callInto(ProcedureWindow* host, QString procedure, int request, int* response)
{
    *response = co_await host->call(procedure, request);
}

} // namespace

class TestReferenceTables : public QObject
{
    Q_OBJECT

private:
    ReferenceFiles files;

    BrowseWindow* startList(const char* procedure, int expectedRows)
    {
        return files.startList(procedure, expectedRows);
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    void listDeclarations_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("updates");

        QTest::newRow("SELECTWEBTYPES")
            << "Select a Category"
            << "WEBTYPES"
            << "80L(2)|FM*~Category~C@s100@?" << QStringList{"WEB:TYPE"}
            << QStringList{"Categories: WEB:TypeKEY"} << "" << QStringList{} << false;
        QTest::newRow("BROWSEWEBTYPES")
            << "Categories"
            << "WEBTYPES"
            << "100L(2)|FM*~Category~C@s100@?" << QStringList{"WEB:TYPE"}
            << QStringList{"Category: WEB:TypeKEY"} << "UPDATEWEBTYPES" << QStringList{} << true;
        QTest::newRow("BROWSEBROWSERS")
            << "Browsers, Editors  ..."
            << "BROWSERS"
            << "100L(2)|FM*~Application Name~C@s40@?60L(2)|M~Version~C@s20@100L(2)|M~Application "
               "Path~C@s200@"
            << QStringList{"BRO:APPLICAT_NAME", "BRO:VERSION", "BRO:EXE_PATH"}
            << QStringList{"... by Application &Name: BRO:APPLICATNAMEKEY"} << "UPDATEBROWSERS"
            << QStringList{"&Run: Click to run selected Web Browser"} << true;
        QTest::newRow("BROWSEKEYTERMS")
            << "Browse Key Terms"
            << "KEYTERMS"
            << "200L(2)|FM*~Key term, word, expression~C@s200@?" << QStringList{"KEY:KEYTERM"}
            << QStringList{"&Key Terms: KEY:KeytermKEY"} << "UPDATEKEYTERMS" << QStringList{}
            << true;
        QTest::newRow("BROWSENOTES")
            << "Browse Notes"
            << "NOTES"
            << "60L(2)|FM*~Note ID~C@s10@?70L(2)|FM*~Follow Up Date~C@d6@"
            << QStringList{"NOT:NOTE_ID", "NOT:FOLLOW_UP_DATE"}
            << QStringList{"&Note ID ...: NOT:NoteIDKey", "&Follow-Up Date: NOT:FOLLOWUPKEY"}
            << "UPDATENOTES" << QStringList{} << true;
        QTest::newRow("BROWSEVIEWERS")
            << "Viewer Applications"
            << "VIEWERS"
            << "100L(2)|FM~Viewer Name~C@s40@?80L(2)|M~Version~C@s20@70L(2)|M~Viewer Path~@s200@"
            << QStringList{"VIE:VIEWER_NAME", "VIE:VERSION", "VIE:VIEWER_PATH"}
            << QStringList{"... by Viewer Application &Name: VIE:VIEWERNAMEKEY"} << "UPDATEVIEWERS"
            << QStringList{"&Run: Click to run selected Viewer Application"} << true;
    }

    void listDeclarations()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, tabs);
        QFETCH(QString, form);
        QFETCH(QStringList, buttons);
        QFETCH(bool, updates);
        const BrowseDecl* p = browseNamed(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(p);
        const BrowseDecl& d = *p;
        QCOMPARE(d.title, title);
        QCOMPARE(d.file, file);
        QCOMPARE(d.format, format);
        QCOMPARE(d.columnFields, columns);
        QStringList sorts;
        for (const BrowseSort& s : d.sorts) {
            sorts << s.tab + QStringLiteral(": ") + s.key;
            QCOMPARE(s.locator, LocatorKind::Incremental);
            QVERIFY(s.filter.isEmpty());
            QVERIFY(!s.range);
        }
        QCOMPARE(sorts, tabs);
        QCOMPARE(d.form, form);
        QStringList extra;
        for (const BrowseOwnButtonDecl& b : p->buttons)
            extra << b.text + QStringLiteral(": ") + b.tip;
        QCOMPARE(extra, buttons);
        QCOMPARE(d.hasInsert && d.hasChange && d.hasDelete, updates);
        QVERIFY(d.hasSelect && d.hasHelp && !d.embedded);
        // The format is one the list control takes, with a column per field.
        const ListFormat parsed = ListFormatParser::parse(format);
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        QCOMPARE(parsed.columns.size(), columns.size());
        // Both editions carry every procedure.
        for (Edition e : {Edition::Full, Edition::Viewer}) {
            WindowServices services(e);
            registerCatalogProcedures(services, *files.opener);
            QVERIFY(services.isRegistered(d.procedure));
            if (!form.isEmpty())
                QVERIFY(services.isRegistered(form));
        }
    }

    void formDeclarations_data()
    {
        QTest::addColumn<QStringList>("titles"); // designed, adding, changing
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("titleField");
        QTest::addColumn<QString>("primaryKey");
        QTest::addColumn<QStringList>("fields"); // tab | prompt | field | picture or control
        QTest::addColumn<QStringList>("primed");
        QTest::addColumn<QStringList>("buttons");

        QTest::newRow("UPDATEWEBTYPES")
            << QStringList{"Update Categories", "Adding a Web Site Category",
                           "Changing a Web Site Category"}
            << "WEBTYPES"
            << "WEB:TYPE"
            << "WEB:TypeKEY"
            << QStringList{"&General|&Category :|WEB:TYPE|@s100",
                           "&General|&Description :|WEB:NOTE|memo",
                           "&General| Category is important|WEB:IMPORTANCE|check"}
            << QStringList{"WEB:DATE_ENTERED", "WEB:DATE_UPDATED"}
            << QStringList{"All categories in a pop-up list"};
        QTest::newRow("UPDATEBROWSERS")
            << QStringList{"Update Browsers / Editors  ...", "Adding a Web Browser Record",
                           "Changing a Web Browser Record"}
            << "BROWSERS"
            << "BRO:APPLICAT_NAME"
            << "BRO:exepathKEY"
            << QStringList{"General|&Name :|BRO:APPLICAT_NAME|@s40",
                           "General|Application &Path :|BRO:EXE_PATH|@s200",
                           "General|&Version :|BRO:VERSION|@s20",
                           "General|N&ote :|BRO:DESCRIPTION|memo"}
            << QStringList{} << QStringList{"Click button to run this browser"};
        QTest::newRow("UPDATEKEYTERMS")
            << QStringList{"Update Key Terms", "Adding a Key Term", "Changing a Key Term"}
            << "KEYTERMS"
            << "KEY:KEYTERM"
            << "KEY:KeytermKEY"
            << QStringList{"&General|Key &Term ( key words, expression etc. )|KEY:KEYTERM|@s200"}
            << QStringList{} << QStringList{};
        QTest::newRow("UPDATENOTES")
            << QStringList{"Making Notes  ...", "Adding a Note ", "Changing a Note "} << "NOTES"
            << "NOT:NOTE_ID"
            << "NOT:NoteIDKey"
            << QStringList{"&General|Note &ID :|NOT:NOTE_ID|@s10",
                           "&General|Entered :|NOT:DATE_ENTERED|@d6",
                           "&General|&Updated :|NOT:DATE_UPDATED|@d6",
                           "&General|&FUp Date :|NOT:FOLLOW_UP_DATE|@d6 calendar",
                           "&General||NOT:NOTE|memo"}
            << QStringList{"NOT:DATE_ENTERED", "NOT:DATE_UPDATED"} << QStringList{};
        QTest::newRow("UPDATEVIEWERS")
            << QStringList{"Update Viewer Applications", "Adding a Viewer Application",
                           "Changing a Viewer Application"}
            << "VIEWERS"
            << "VIE:VIEWER_NAME"
            << "VIE:VIEWPATHKey"
            << QStringList{"&General|Viewer &Name :|VIE:VIEWER_NAME|@s40",
                           "&General|Viewer &Path :|VIE:VIEWER_PATH|@s200",
                           "&General|&Version :|VIE:VERSION|@s20",
                           "&General|&Description :|VIE:DESCRIPTION|memo"}
            << QStringList{} << QStringList{"Click button to run Viewer Application"};
    }

    void formDeclarations()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, file);
        QFETCH(QString, titleField);
        QFETCH(QString, primaryKey);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, primed);
        QFETCH(QStringList, buttons);
        const FormDecl* d = formNamed(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(d);
        QCOMPARE((QStringList{d->title, d->addingText, d->changingText}), titles);
        QCOMPARE(d->file, file);
        QCOMPARE(d->titleField, titleField);
        QCOMPARE(d->primaryKey, primaryKey);
        QStringList shown;
        for (const FormTabDecl& t : d->tabs)
            for (const FormFieldDecl& f : t.fields)
                if (!f.readOnly) // display areas are not fields the user enters
                    shown << QStringList{t.text, f.prompt, f.field, describe(f)}.join(u'|');
        QCOMPARE(shown, fields);
        QVERIFY(d->outside.empty() && d->drops.empty() && d->lookups.empty());
        QCOMPARE(d->primeToday, primed);
        QVERIFY(!d->prime);
        QStringList tips;
        for (const FormButtonDecl& b : d->buttons)
            tips << b.tip;
        QCOMPARE(tips, buttons);
        // Only the notes form can be open more than once.
        QCOMPARE(d->singleInstance, d->procedure != u"UPDATENOTES");
    }

    void formsShowAllTheyHold_data() { referenceFormRows(); }

    // Every prompt, control and hint of a tab lies inside its page at the
    // form's opening size: nothing is cut off by the sheet.
    void formsShowAllTheyHold()
    {
        QFETCH(QString, procedure);
        const FormDecl* d = formNamed(procedure);
        QVERIFY(d);
        FormWindow form(*d, *files.data, *files.opener);
        form.show();
        for (int tab = 0; tab < form.sheet()->count(); ++tab) {
            form.sheet()->setCurrentIndex(tab);
            QWidget* page = form.sheet()->widget(tab);
            QTRY_VERIFY(page->isVisible());
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(
                    page->rect().contains(w->geometry()),
                    qPrintable(QStringLiteral("%1 on tab %2").arg(w->accessibleName()).arg(tab)));
        }
    }

    void keyTermListsDeclared()
    {
        const FormDecl& d = updateKeyTerms();
        QStringList tabs;
        for (const FormTabDecl& t : d.tabs)
            tabs << t.text + QStringLiteral(" ") + QString::number(t.list);
        QCOMPARE(tabs, (QStringList{"&General -1", "... used in Items / &Home Pages 0",
                                    "... used in &Web Pages 1"}));
        QCOMPARE(d.lists.size(), size_t(2));
        const FormListDecl& items = d.lists[0];
        QCOMPARE(items.file, "NETADDR");
        QCOMPARE(items.key, "NET:KEYTERMKEY");
        QCOMPARE(items.filter, "UPPER(NET:KEYTERM) = UPPER(BRW2::Sort1:Reset:KEY:KEYTERM)");
        QCOMPARE(items.resetName, "BRW2::Sort1:Reset:KEY:KEYTERM");
        QCOMPARE(items.format, "60L(2)|FM~ID~C@s10@?80R(2)|M*~Follow Up Date~C(0)@d6@");
        QCOMPARE(items.columns, (QStringList{"NET:NETADDR_ID", "NET:FOLLOW_UP_DATE"}));
        QCOMPARE(items.form, "UPDATENETADDR");
        const FormListDecl& pages = d.lists[1];
        QCOMPARE(pages.file, "WEBPAGES");
        QCOMPARE(pages.key, "WEB1:KEYTERMKEY");
        QCOMPARE(pages.filter, "UPPER(WEB1:KEYTERM) = UPPER(BRW4::Sort1:Reset:KEY:KEYTERM)");
        QCOMPARE(pages.resetName, "BRW4::Sort1:Reset:KEY:KEYTERM");
        QCOMPARE(pages.format, "60L(2)|FM*~Web Page ID~C@s10@?60L(2)|M~Main Web Site ID~C@s10@");
        QCOMPARE(pages.columns, (QStringList{"WEB1:WEBPAGE_ID", "WEB1:NETADDR_ID"}));
        QCOMPARE(pages.form, "UPDATEWEBPAGES");
        for (const FormListDecl& l : d.lists) {
            QVERIFY(l.updates);
            QCOMPARE(l.resetField, "KEY:KEYTERM");
            QCOMPARE(l.rangeField, l.filter.mid(6, l.filter.indexOf(u')') - 6));
        }
    }

    // Renaming a category that items use carries the new name into them.
    void renameCategoryCarriesToItems()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "News"}}), NoError);
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "Tools"}}), NoError);
        for (const char* id : {"A1", "A2"})
            QCOMPARE(
                addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", id}, {"NET:TYPE", "News"}}),
                NoError);
        QCOMPARE(
            addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", "B1"}, {"NET:TYPE", "Tools"}}),
            NoError);

        BrowseWindow* list = startList("BROWSEWEBTYPES", 2);
        QVERIFY(list);
        QCOMPARE(highlighted(list->engine()), "News");
        list->button("Change")->click();
        QTRY_VERIFY(files.form("UPDATEWEBTYPES"));
        FormWindow& form = files.form("UPDATEWEBTYPES")->form();
        QTRY_VERIFY(form.engine().isOpen());
        QCOMPARE(form.engine().windowTitle(), "Update Categories  (News)");
        typeInto(form.control(0), "Newsletters");
        form.okButton()->click();

        QTRY_VERIFY(!files.form("UPDATEWEBTYPES"));
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Newsletters", "Tools"}));
        QCOMPARE(highlighted(list->engine()), "Newsletters");
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Newsletters"), 2);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "News"), 0);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "Tools"), 1);
        QVERIFY(files.presenter.shown().isEmpty());
    }

    // A key term's lists show its users; an insert from them starts with the
    // key term typed on the first tab, and the list shows the new record.
    void keyTermListsPrimeInsert()
    {
        QStringList calls;
        files.services->registerProcedure("UPDATENETADDR", [&calls](const ProcedureStart& s) {
            return new StandInForm(s, &calls, "NET:NETADDR_ID", "NET:KEYTERM");
        });
        files.services->registerProcedure("UPDATEWEBPAGES", [&calls](const ProcedureStart& s) {
            return new StandInForm(s, &calls, "WEB1:WEBPAGE_ID", "WEB1:KEYTERM");
        });
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "OLD1"}, {"NET:KEYTERM", "perl"}}),
                 NoError);
        BrowseWindow* list = startList("BROWSEKEYTERMS", 0);
        QVERIFY(list);
        list->button("Insert")->click();
        QTRY_VERIFY(files.form("UPDATEKEYTERMS"));
        FormProcedureWindow* w = files.form("UPDATEKEYTERMS");
        FormWindow& form = w->form();
        QTRY_VERIFY(form.engine().isOpen());
        QCOMPARE(form.engine().windowTitle(), "Update Key Terms  (New)");
        typeInto(form.control(0), "Rust");

        for (int tab : {1, 2}) {
            form.sheet()->setCurrentIndex(tab);
            BrowseEngine* embedded = w->embeddedList(tab - 1);
            QVERIFY(embedded);
            QTRY_VERIFY(embedded->isOpen());
            // Nothing uses the new key term yet.
            QTRY_COMPARE(rows(*embedded), QStringList{});
            auto* browse = form.listArea(tab - 1)->findChild<BrowseWindow*>();
            QVERIFY(browse);
            QVERIFY(!browse->button("Select") && !browse->button("Close"));
            browse->button("Insert")->click();
            QTRY_COMPARE(calls.size(), tab);
            QTRY_VERIFY(!w->isWaiting());
            QTRY_COMPARE(rows(*embedded).size(), 1);
            QCOMPARE(highlighted(*embedded), "NEW1");
            QVERIFY(form.engine().isOpen());
        }
        QCOMPARE(calls, (QStringList{"UPDATENETADDR 1 Rust", "UPDATEWEBPAGES 1 Rust"}));

        // Change from the list loads the highlighted record and calls the same form.
        form.sheet()->setCurrentIndex(1);
        form.listArea(0)->findChild<BrowseWindow*>()->button("Change")->click();
        QTRY_COMPARE(calls.size(), 3);
        QCOMPARE(calls.last(), "UPDATENETADDR 2 Rust");
        QTRY_VERIFY(!w->isWaiting());

        files.presenter.setNextAnswer(ButtonNo); // no further key term
        form.okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEKEYTERMS"));
        QTRY_COMPARE(rows(list->engine()), QStringList{"Rust"});
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:KEYTERM", "Rust"), 1);
        QCOMPARE(countWhere(*files.data, "WEBPAGES", "WEB1:KEYTERM", "Rust"), 1);
    }

    // The display areas above each key-term list show the highlighted row's
    // fields, anew on every selection, and are empty when nothing uses the
    // key term.
    void keyTermListsShowHighlightedRow()
    {
        QCOMPARE(addRecord(*files.data, "KEYTERMS", {{"KEY:KEYTERM", "perl"}}), NoError);
        for (const char* id : {"A1", "A2"})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id},
                                {"NET:KEYTERM", "Perl"},
                                {"NET:TITLE", QStringLiteral("Title %1").arg(id)},
                                {"NET:SHORT_DESCRIPTION", QStringLiteral("Short %1").arg(id)},
                                {"NET:URL", QStringLiteral("http://%1.example/").arg(id)}}),
                     NoError);
        for (const char* id : {"P1", "P2"})
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", id},
                                {"WEB1:NETADDR_ID", id == QLatin1String("P1") ? "A1" : "A2"},
                                {"WEB1:KEYTERM", "PERL"},
                                {"WEB1:TITLE", QStringLiteral("Page %1").arg(id)},
                                {"WEB1:SHORT_DESCRIPTION", QStringLiteral("About %1").arg(id)},
                                {"WEB1:URL", QStringLiteral("http://x.example/%1").arg(id)}}),
                     NoError);
        BrowseWindow* list = startList("BROWSEKEYTERMS", 1);
        QVERIFY(list);
        list->button("Change")->click();
        QTRY_VERIFY(files.form("UPDATEKEYTERMS"));
        FormProcedureWindow* w = files.form("UPDATEKEYTERMS");
        FormWindow& form = w->form();
        QTRY_VERIFY(form.engine().isOpen());

        // What the display areas of a tab show, one text per area.
        auto shown = [&form](int tab) {
            QStringList out;
            for (int f = 0; f < form.engine().fieldCount(); ++f) {
                if (form.engine().fieldTab(f) != tab)
                    continue;
                // Shown with its label, never entered.
                QWidget* c = form.control(f);
                const auto* line = qobject_cast<QLineEdit*>(c);
                const auto* text = qobject_cast<QPlainTextEdit*>(c);
                const bool editable = line   ? !line->isReadOnly()
                                      : text ? !text->isReadOnly()
                                             : c->isEnabled();
                if (!form.engine().field(f).readOnly || editable || !form.prompt(f) ||
                    form.prompt(f)->text().isEmpty())
                    out << QStringLiteral("not a display area");
                if (auto* e = qobject_cast<QLineEdit*>(form.control(f)))
                    out << e->text().trimmed();
                else if (auto* t = qobject_cast<QPlainTextEdit*>(form.control(f)))
                    out << t->toPlainText().trimmed();
            }
            return out;
        };
        const QList<QStringList> expected[2] = {
            {{"Title A1", "Short A1", "http://A1.example/"},
             {"Title A2", "Short A2", "http://A2.example/"}},
            {{"Page P1", "About P1", "A1", "http://x.example/P1"},
             {"Page P2", "About P2", "A2", "http://x.example/P2"}}};
        for (int tab : {1, 2}) {
            form.sheet()->setCurrentIndex(tab);
            BrowseEngine* embedded = w->embeddedList(tab - 1);
            QVERIFY(embedded);
            QTRY_COMPARE(rows(*embedded).size(), 2);
            QTRY_COMPARE(shown(tab), expected[tab - 1][0]);
            auto* browse = form.listArea(tab - 1)->findChild<BrowseWindow*>();
            QVERIFY(browse);
            // The user moves in the list itself (the display areas above it
            // take the focus first, being the tab's first controls).
            browse->list()->table()->setFocus();
            QTest::keyClick(browse->list()->table(), Qt::Key_Down);
            QTRY_COMPARE(highlighted(*embedded), tab == 1 ? "A2" : "P2");
            QTRY_COMPARE(shown(tab), expected[tab - 1][1]);
            QTest::keyClick(browse->list()->table(), Qt::Key_Up);
            QTRY_COMPARE(shown(tab), expected[tab - 1][0]);
        }

        // A key term that nothing uses: empty lists, empty areas.
        form.sheet()->setCurrentIndex(0);
        typeInto(form.control(0), "python");
        for (int tab : {1, 2}) {
            form.sheet()->setCurrentIndex(tab);
            QTRY_COMPARE(rows(*w->embeddedList(tab - 1)), QStringList{});
            QTRY_COMPARE(shown(tab), QStringList(expected[tab - 1][0].size(), QString()));
        }
        form.cancelButton()->click();
        files.presenter.setNextAnswer(ButtonNo); // leave without saving
        QTRY_VERIFY(!files.form("UPDATEKEYTERMS"));
    }

    void deleteKeyTermInUse_data()
    {
        QTest::addColumn<QString>("usedBy");
        QTest::addColumn<QString>("refusal"); // empty: deleted
        QTest::newRow("item and page") << "both"
                                       << "NETADDR";
        QTest::newRow("page only") << "page"
                                   << "WEBPAGES";
        QTest::newRow("unused") << ""
                                << "";
    }

    void deleteKeyTermInUse()
    {
        QFETCH(QString, usedBy);
        QFETCH(QString, refusal);
        QCOMPARE(addRecord(*files.data, "KEYTERMS", {{"KEY:KEYTERM", "Rust"}}), NoError);
        if (usedBy == u"both")
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", "A1"}, {"NET:KEYTERM", "RUST"}}),
                     NoError);
        if (!usedBy.isEmpty())
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:KEYTERM", "rust"}}),
                     NoError);
        BrowseWindow* list = startList("BROWSEKEYTERMS", 1);
        QVERIFY(list);
        files.presenter.setNextAnswer(ButtonOk); // confirm the delete
        files.presenter.setNextAnswer(ButtonNo); // do not try again
        list->button("Delete")->click();
        QTRY_VERIFY(!files.presenter.shown().isEmpty());
        QCOMPARE(files.presenter.shown().first().caption, "Confirm Delete");
        if (refusal.isEmpty()) {
            QTRY_COMPARE(rows(list->engine()), QStringList{});
            QCOMPARE(files.captions(), QStringList{"Confirm Delete"});
            return;
        }
        QTRY_VERIFY(files.presenter.shown().size() >= 2);
        const MessageRequest& refused = files.presenter.shown().at(1);
        QCOMPARE(refused.caption, "Referential Integrity Delete Error");
        QVERIFY2(refused.text.contains(refusal), qPrintable(refused.text));
        QTRY_VERIFY(!list->isWaiting());
        QCOMPARE(rows(list->engine()), QStringList{"Rust"});
        QCOMPARE(countWhere(*files.data, "KEYTERMS"), 1);
    }

    // The primary key each form names when an insert clashes; keys ignore
    // letter case, so two notes "n1" and "N1" cannot both exist.
    void duplicateKeyNamesPrimaryKey_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("control");
        QTest::newRow("categories") << "UPDATEWEBTYPES"
                                    << "WEBTYPES"
                                    << "WEB:TYPE" << 0;
        QTest::newRow("browsers") << "UPDATEBROWSERS"
                                  << "BROWSERS"
                                  << "BRO:EXE_PATH" << 1;
        QTest::newRow("key terms") << "UPDATEKEYTERMS"
                                   << "KEYTERMS"
                                   << "KEY:KEYTERM" << 0;
        QTest::newRow("notes") << "UPDATENOTES"
                               << "NOTES"
                               << "NOT:NOTE_ID" << 0;
        QTest::newRow("viewers") << "UPDATEVIEWERS"
                                 << "VIEWERS"
                                 << "VIE:VIEWER_PATH" << 1;
    }

    void duplicateKeyNamesPrimaryKey()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(int, control);
        QCOMPARE(addRecord(*files.data, qPrintable(file), {{qPrintable(field), "n1"}}), NoError);
        auto* host = dynamic_cast<HostWindow*>(files.services->start("HOST"));
        QVERIFY(host);
        int response = 0;
        auto call = callInto(host, procedure, GlobalCodes::InsertRecord, &response);
        FormProcedureWindow* w = nullptr;
        QTRY_VERIFY((w = files.window<FormProcedureWindow>(qPrintable(procedure))) ||
                    (w = host->findChild<FormProcedureWindow*>()) ||
                    (w = qobject_cast<FormProcedureWindow*>(host->callee())));
        QTRY_VERIFY(w->form().engine().isOpen());
        typeInto(w->form().control(control), "N1");
        w->form().okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Duplicate Key Error"});
        QVERIFY(files.presenter.shown().first().text.endsWith(formNamed(procedure)->primaryKey));
        QVERIFY(w->form().engine().isOpen());
        w->form().cancelButton()->click();
        files.presenter.setNextAnswer(ButtonNo); // discard the typed record
        QTRY_COMPARE(response, int(GlobalCodes::RequestCancelled));
        QCOMPARE(countWhere(*files.data, qPrintable(file)), 1);
    }

    void insertPrimesDates()
    {
        auto* host = dynamic_cast<HostWindow*>(files.services->start("HOST"));
        QVERIFY(host);
        for (const char* procedure : {"UPDATEWEBTYPES", "UPDATENOTES"}) {
            auto call = host->call(QString::fromLatin1(procedure), GlobalCodes::InsertRecord);
            FormProcedureWindow* w = nullptr;
            QTRY_VERIFY((w = qobject_cast<FormProcedureWindow*>(host->callee())));
            QTRY_VERIFY(w->form().engine().isOpen());
            const QString prefix = QString::fromLatin1(procedure).contains(u"NOTES")
                                       ? QStringLiteral("NOT:")
                                       : QStringLiteral("WEB:");
            for (const char* f : {"DATE_ENTERED", "DATE_UPDATED"})
                QCOMPARE(w->form().engine().value(prefix + QLatin1String(f)).toInt(),
                         clock::today());
            // Priming is not a change: Cancel closes without a question.
            w->form().cancelButton()->click();
            QTRY_VERIFY(call.isReady());
            QVERIFY(files.presenter.shown().isEmpty());
        }
    }

    void runButtons_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("pathField");
        QTest::newRow("browsers") << "BROWSEBROWSERS"
                                  << "BROWSERS"
                                  << "BRO:APPLICAT_NAME"
                                  << "BRO:EXE_PATH";
        QTest::newRow("viewers") << "BROWSEVIEWERS"
                                 << "VIEWERS"
                                 << "VIE:VIEWER_NAME"
                                 << "VIE:VIEWER_PATH";
    }

    // The run button starts the highlighted program in its own folder; the
    // process's folder, where the data files are, stays as it was.
    void runButtons()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, file);
        QFETCH(QString, nameField);
        QFETCH(QString, pathField);
        const QString folder = QDir::currentPath();
        QDir().mkpath(QStringLiteral("progs/b"));
        const QString a = QDir(folder).filePath(QStringLiteral("progs/a prog.exe"));
        const QString b = QDir(folder).filePath(QStringLiteral("progs/b/bprog"));
        QCOMPARE(addRecord(*files.data, qPrintable(file),
                           {{qPrintable(nameField), "Alpha"}, {qPrintable(pathField), a}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, qPrintable(file),
                           {{qPrintable(nameField), "Beta"}, {qPrintable(pathField), b}}),
                 NoError);
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        Launcher::allow(b); // agreed to before
        BrowseWindow* list = startList(qPrintable(procedure), 2);
        QVERIFY(list);
        list->engine().scroll(ListEvent::ScrollDown);
        QCOMPARE(highlighted(list->engine()), "Beta");
        QPushButton* run = list->ownButton(0);
        QVERIFY(run);
        QCOMPARE(list->button("Run"), run);
        run->click();
        QTRY_COMPARE(runner.started,
                     QStringList{b + QStringLiteral(" in ") + Launcher::folderOf(b)});
        Launcher::setRunner(nullptr);
        QCOMPARE(QDir::currentPath(), folder);
        // The highlighted record is in the buffer again, as read.
        QCOMPARE(list->engine().file().buffer().value(nameField).toString().trimmed(), "Beta");

        // The run button sits in the row of the record buttons, after them,
        // and is rescaled with them when the window is resized.
        QPushButton* del = list->button("Delete");
        for (QSize size : {list->size(), QSize(list->width() * 2, list->height() * 3 / 2)}) {
            list->resize(size);
            QTRY_COMPARE(list->size(), size);
            QCOMPARE(run->y(), del->y());
            QCOMPARE(run->height(), del->height());
            const int step = del->x() - list->button("Change")->x();
            QVERIFY2(qAbs(run->x() - del->x() - step) <= 2, qPrintable(QString::number(run->x())));
        }
    }
};

QTEST_MAIN(TestReferenceTables)
#include "test_reference_tables.moc"
