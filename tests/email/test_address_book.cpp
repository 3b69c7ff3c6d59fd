// The address book at work over real files with real widgets: the address
// form's two drop lists, the category form and its list of addresses, the
// mail applications, the run buttons, the date buttons and the rules that
// bind addresses to their categories and applications.

#include "email/email_addresses.h"
#include "email_fixture.h"
#include "engine/picture.h"
#include "engine/widgets/readable_colour.h"
#include "tools/popup_calendar.h"

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

using namespace koral;
using namespace koral::test;

namespace {

// Field numbers of UPDATEEMAIL in tab order.
enum AddressField
{
    IdField = 0,
    CategoryField = 3,
    AddressTextField = 4,
    ApplicationField = 5,
    ContactField = 6,
    Date5Field = 16,
    Date6Field = 17,
};

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i).trimmed();
    return out;
}

} // namespace

class TestAddressBook : public QObject
{
    Q_OBJECT

private:
    EmailFiles files;

    void addCategory(const char* name, bool important = false)
    {
        QCOMPARE(
            addRecord(*files.data, "EMCATEG",
                      {{"EMC:EMAIL_CATEGORY", name}, {"EMC:IMPORTANCE", important ? "X" : ""}}),
            NoError);
    }
    void addApplication(const char* name, const QString& path)
    {
        QCOMPARE(
            addRecord(*files.data, "MAILAPP", {{"MAI:MAIL_NAME", name}, {"MAI:MAIL_PATH", path}}),
            NoError);
    }
    void addAddress(const char* id, const char* category, const QString& path = {})
    {
        QCOMPARE(addRecord(*files.data, "EMAIL",
                           {{"EMA:EMAIL_ID", id},
                            {"EMA:EMAIL_CATEGORY", category},
                            {"EMA:MAIL_PATH", path},
                            {"EMA:EMAIL_ADDRESS", QStringLiteral("%1@example.org").arg(id)}}),
                 NoError);
    }
    QString stored(const char* id, const char* field)
    {
        return storedValue(*files.data, "EMAIL", "EMA:EMAIL_ID", QString::fromLatin1(id), field);
    }
    // Saves the open address form, answering "no further address" on an insert.
    void save(FormWindow* form, const char* procedure = "UPDATEEMAIL")
    {
        files.presenter.setNextAnswer(ButtonNo);
        form->okButton()->click();
        QTRY_VERIFY(!files.form(procedure));
    }

    // Deletes the list's highlighted record as the user does (confirming,
    // and not trying again after a refusal): it is gone, or the integrity
    // rules refused it and the list still shows it.
    void deleteFrom(BrowseWindow* list, bool refused)
    {
        files.presenter.setNextAnswer(ButtonOk);
        files.presenter.setNextAnswer(ButtonNo);
        const int shown = int(list->engine().queue().size());
        list->button("Delete")->click();
        QTRY_VERIFY(!files.presenter.shown().isEmpty());
        QTRY_VERIFY(!list->isWaiting());
        if (!refused) {
            QTRY_COMPARE(int(list->engine().queue().size()), shown - 1);
            QCOMPARE(files.captions(), QStringList{"Confirm Delete"});
            return;
        }
        QTRY_VERIFY(files.presenter.shown().size() >= 2);
        QCOMPARE(files.presenter.shown().at(1).caption, "Referential Integrity Delete Error");
        QCOMPARE(int(list->engine().queue().size()), shown);
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    // A new address falls into the alphabetically first category, whatever
    // the order the categories were added in; the important ones show red;
    // with no categories at all the category stays blank.
    void newAddressGetsFirstCategory_data()
    {
        QTest::addColumn<bool>("withCategories");
        QTest::newRow("categories") << true;
        QTest::newRow("none") << false;
    }
    void newAddressGetsFirstCategory()
    {
        QFETCH(bool, withCategories);
        if (withCategories) {
            addCategory("Work");
            addCategory("family", true);
            addCategory("Friends");
        }
        BrowseWindow* list = files.startList("BROWSEEMAIL", 0);
        QVERIFY(list);
        FormWindow* form = files.formFrom(list, "Insert", "UPDATEEMAIL");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update E-mail Addresses  (New)");
        QComboBox* categories = dropOf(form, CategoryField);
        QVERIFY(categories);
        if (withCategories) {
            QCOMPARE(items(categories), (QStringList{"family", "Friends", "Work"}));
            QCOMPARE(categories->currentIndex(), 0);
            // The important category in red, as it reads on the list.
            QCOMPARE(categories->itemData(0, Qt::ForegroundRole).value<QColor>(),
                     readableOn(QColor(Qt::red), categories->palette().color(QPalette::Base)));
            QVERIFY(!categories->itemData(1, Qt::ForegroundRole).isValid());
        } else {
            QCOMPARE(categories->count(), 0);
        }
        typeInto(form->control(IdField), "A1");
        save(form);
        QCOMPARE(stored("A1", "EMA:EMAIL_CATEGORY"), withCategories ? "family" : "");
        QCOMPARE(stored("A1", "EMA:DATE_ENTERED").toInt(), clock::today());
        QTRY_COMPARE(rows(list->engine()), QStringList{withCategories ? "A1|||family" : "A1|||"});
    }

    // Picking another category files the address there; a changed address
    // shows its own category selected.
    void categoryPickedIsStored()
    {
        addCategory("Alpha");
        addCategory("Beta");
        addAddress("A1", "Beta");
        BrowseWindow* list = files.startList("BROWSEEMAIL", 1);
        QVERIFY(list);
        FormWindow* form = files.formFrom(list, "Change", "UPDATEEMAIL");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update E-mail Addresses  (A1@example.org)");
        QComboBox* categories = dropOf(form, CategoryField);
        QCOMPARE(categories->currentIndex(), 1);
        categories->setFocus();
        QTest::keyClick(categories, Qt::Key_Up);
        save(form);
        QCOMPARE(stored("A1", "EMA:EMAIL_CATEGORY"), "Alpha");
    }

    // The application list shows the name of the application the address
    // sends with, or the first application when its path is none of theirs;
    // the path changes only when the user picks an application.
    void applicationListKeepsUnknownPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("saved");
        QTest::newRow("unknown path, untouched") << "/opt/other/mailer"
                                                 << "Mutt" << false << "/opt/other/mailer";
        QTest::newRow("unknown path, first picked") << "/opt/other/mailer"
                                                    << "Mutt" << true << "/bin/b-mutt";
        QTest::newRow("known path, untouched") << "/bin/c-pine"
                                               << "Pine" << false << "/bin/c-pine";
        QTest::newRow("empty path, untouched") << ""
                                               << "Mutt" << false << "";
    }
    void applicationListKeepsUnknownPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(bool, pick);
        QFETCH(QString, saved);
        addApplication("Pine", "/bin/c-pine");
        addApplication("Mutt", "/bin/b-mutt");
        addAddress("A1", "", path);
        BrowseWindow* list = files.startList("BROWSEEMAIL", 1);
        QVERIFY(list);
        FormWindow* form = files.formFrom(list, "Change", "UPDATEEMAIL");
        QVERIFY(form);
        QComboBox* apps = dropOf(form, ApplicationField);
        QVERIFY(apps);
        // Sorted by path: b-mutt before c-pine.
        QCOMPARE(items(apps), (QStringList{"Mutt  /bin/b-mutt", "Pine  /bin/c-pine"}));
        QCOMPARE(apps->currentText().section(u' ', 0, 0), shown);
        if (pick) {
            // The user picks the entry the list shows already.
            QVERIFY(QMetaObject::invokeMethod(apps, "activated", Q_ARG(int, apps->currentIndex())));
        }
        // Another field changes, so that the save writes the record.
        typeInto(form->control(ContactField), "Someone");
        save(form);
        QCOMPARE(stored("A1", "EMA:MAIL_PATH"), saved);
        QCOMPARE(stored("A1", "EMA:CONTACT"), "Someone");
    }

    // Renaming a category carries the new name to its addresses, letter case
    // aside; the category form's title shows the category in its full width.
    void renameCategoryCarriesToAddresses()
    {
        addCategory("Work");
        addCategory("Home");
        addAddress("A1", "Work");
        addAddress("A2", "WORK");
        addAddress("B1", "Home");
        BrowseWindow* list = files.startList("BROWSEEMAILCATEGORIES", 2);
        QVERIFY(list);
        list->engine().scroll(ListEvent::ScrollDown);
        QCOMPARE(highlighted(list->engine()), "Work");
        FormWindow* form = files.formFrom(list, "Change", "UPDATEEMCATEG");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(),
                 "Update E-Mail Category  (" + QStringLiteral("Work").leftJustified(40) + ")");
        typeInto(form->control(0), "Office");
        save(form, "UPDATEEMCATEG");
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Home", "Office"}));
        QCOMPARE(stored("A1", "EMA:EMAIL_CATEGORY"), "Office");
        QCOMPARE(stored("A2", "EMA:EMAIL_CATEGORY"), "Office");
        QCOMPARE(stored("B1", "EMA:EMAIL_CATEGORY"), "Home");
        QVERIFY(files.presenter.shown().isEmpty());
    }

    // A category that still has addresses cannot be deleted; an empty one can.
    void deleteCategory_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::newRow("in use") << true;
        QTest::newRow("empty") << false;
    }
    void deleteCategory()
    {
        QFETCH(bool, inUse);
        addCategory("Work");
        if (inUse)
            addAddress("A1", "work");
        BrowseWindow* list = files.startList("BROWSEEMAILCATEGORIES", 1);
        QVERIFY(list);
        deleteFrom(list, inUse);
        if (QTest::currentTestFailed() || !inUse)
            return;
        QVERIFY(files.presenter.shown().at(1).text.contains("EMAIL"));
        QCOMPARE(countWhere(*files.data, "EMCATEG"), 1);
        QCOMPARE(stored("A1", "EMA:EMAIL_CATEGORY"), "work");
    }

    // The category form lists the category's addresses; an address inserted
    // from that list is filed under the category and shows in the list.
    void categoryFormListsItsAddresses()
    {
        addCategory("Work", true);
        addCategory("Home");
        addAddress("A1", "work");
        addAddress("B1", "Home");
        BrowseWindow* list = files.startList("BROWSEEMAILCATEGORIES", 2);
        QVERIFY(list);
        // The important category shows red.
        QCOMPARE(list->engine().queue()[1].colours[0], (BrowseColours{255, -1, 255, 65535}));
        QCOMPARE(list->engine().queue()[0].colours[0], BrowseColours{});
        list->engine().scroll(ListEvent::ScrollDown);
        FormWindow* form = files.formFrom(list, "Change", "UPDATEEMCATEG");
        QVERIFY(form);
        FormProcedureWindow* w = files.form("UPDATEEMCATEG");
        form->sheet()->setCurrentIndex(1);
        QCOMPARE(form->sheet()->tabText(1), "&E-Mail addresses in this Category");
        BrowseEngine* embedded = w->embeddedList(0);
        QVERIFY(embedded);
        QTRY_COMPARE(rows(*embedded), QStringList{"A1|work||"});
        auto* browse = form->listArea(0)->findChild<BrowseWindow*>();
        QVERIFY(browse);
        // The list's buttons lie inside the tab, where the user can press them.
        QWidget* page = form->sheet()->widget(1);
        for (const char* b : {"Insert", "Change", "Delete"}) {
            QPushButton* button = browse->button(QString::fromLatin1(b));
            QVERIFY(button && button->isVisible());
            const QRect at(button->mapTo(page, QPoint(0, 0)), button->size());
            QVERIFY2(page->rect().contains(at), b);
        }
        browse->button("Insert")->click();
        FormWindow* address = files.openForm("UPDATEEMAIL");
        QVERIFY(address);
        // The category comes from the range, not from the first in the list.
        QCOMPARE(dropOf(address, CategoryField)->currentText(), "Work");
        typeInto(address->control(IdField), "A2");
        typeIntoMemo(address->control(AddressTextField), "new@example.org");
        save(address);
        QTRY_VERIFY(!w->isWaiting());
        QTRY_COMPARE(rows(*embedded), (QStringList{"A1|work||", "A2|Work||"}));
        QCOMPARE(stored("A2", "EMA:EMAIL_ADDRESS"), "new@example.org");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEEMCATEG"));
    }

    // Changing an application's path carries the new path to every address
    // that sent with the old one.
    void applicationPathCarriesToAddresses()
    {
        addApplication("Mutt", "/bin/mutt");
        addApplication("Pine", "/bin/pine");
        addAddress("A1", "", "/bin/mutt");
        addAddress("A2", "", "/bin/mutt");
        addAddress("B1", "", "/bin/pine");
        BrowseWindow* list = files.startList("BROWSEMAILAPP", 2);
        QVERIFY(list);
        QCOMPARE(highlighted(list->engine()), "Mutt");
        FormWindow* form = files.formFrom(list, "Change", "UPDATEMAILAPP");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(),
                 "Update Mail Application  (" + QStringLiteral("Mutt").leftJustified(40) + ")");
        typeInto(form->control(1), "/usr/bin/mutt");
        save(form, "UPDATEMAILAPP");
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Mutt||/usr/bin/mutt", "Pine||/bin/pine"}));
        QCOMPARE(stored("A1", "EMA:MAIL_PATH"), "/usr/bin/mutt");
        QCOMPARE(stored("A2", "EMA:MAIL_PATH"), "/usr/bin/mutt");
        QCOMPARE(stored("B1", "EMA:MAIL_PATH"), "/bin/pine");
    }

    // Deleting an application leaves the addresses that sent with it, with
    // no application.
    void deleteApplicationClearsAddresses()
    {
        addApplication("Mutt", "/bin/mutt");
        addAddress("A1", "", "/bin/mutt");
        BrowseWindow* list = files.startList("BROWSEMAILAPP", 1);
        QVERIFY(list);
        deleteFrom(list, false);
        QCOMPARE(stored("A1", "EMA:MAIL_PATH"), "");
        QCOMPARE(countWhere(*files.data, "EMAIL"), 1);
    }

    // An address cannot be deleted while an external record uses its mail
    // path; a blank path refers to nothing.
    void deleteAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("externalPath");
        QTest::addColumn<bool>("refused");
        QTest::newRow("path in use") << "/bin/mutt"
                                     << "/BIN/MUTT" << true;
        QTest::newRow("path unused") << "/bin/mutt"
                                     << "/bin/pine" << false;
        QTest::newRow("blank path") << ""
                                    << "" << false;
    }
    void deleteAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, externalPath);
        QFETCH(bool, refused);
        addAddress("A1", "", path);
        QCOMPARE(
            addRecord(*files.data, "EXTERN01",
                      {{"EXT:EXTERN01_ID", "X1"}, {"EXT:MAIL_APPLICATION_PATH", externalPath}}),
            NoError);
        BrowseWindow* list = files.startList("BROWSEEMAIL", 1);
        QVERIFY(list);
        deleteFrom(list, refused);
        QCOMPARE(countWhere(*files.data, "EMAIL"), refused ? 1 : 0);
    }

    // Each key the address book's forms name when an insert clashes.
    void duplicateKeys_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("key");
        QTest::newRow("address") << "BROWSEEMAIL"
                                 << "UPDATEEMAIL" << int(IdField) << "EMA:EMAILIDKey";
        QTest::newRow("category") << "BROWSEEMAILCATEGORIES"
                                  << "UPDATEEMCATEG" << 0 << "EMC:EMAILCategoryKEY";
        QTest::newRow("application") << "BROWSEMAILAPP"
                                     << "UPDATEMAILAPP" << 1 << "MAI:exepathKEY";
    }
    void duplicateKeys()
    {
        QFETCH(QString, list);
        QFETCH(QString, procedure);
        QFETCH(int, control);
        QFETCH(QString, key);
        addAddress("n1", "");
        addCategory("n1");
        addApplication("Mail", "n1");
        BrowseWindow* browse = files.startList(qPrintable(list), 1);
        QVERIFY(browse);
        FormWindow* form = files.formFrom(browse, "Insert", qPrintable(procedure));
        QVERIFY(form);
        typeInto(form->control(control), "N1");
        form->okButton()->click();
        QTRY_COMPARE(files.captions(), QStringList{"Duplicate Key Error"});
        QVERIFY(files.presenter.shown().first().text.endsWith(key));
        QVERIFY(form->engine().isOpen());
        files.presenter.setNextAnswer(ButtonNo); // discard the typed record
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form(qPrintable(procedure)));
    }

    // The run buttons: the address list and form start the mail path alone,
    // the application list and form start it in its own folder; an empty
    // path starts nothing and shows nothing.
    void runButtons_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("procedure"); // empty: the list's own button
        QTest::addColumn<bool>("inItsFolder");
        for (bool empty : {false, true}) {
            const char* suffix = empty ? " empty" : "";
            QTest::addRow("address list%s", suffix) << "BROWSEEMAIL"
                                                    << "" << false;
            QTest::addRow("address form%s", suffix) << "BROWSEEMAIL"
                                                    << "UPDATEEMAIL" << false;
            QTest::addRow("application list%s", suffix) << "BROWSEMAILAPP"
                                                        << "" << true;
            QTest::addRow("application form%s", suffix) << "BROWSEMAILAPP"
                                                        << "UPDATEMAILAPP" << true;
        }
    }
    void runButtons()
    {
        QFETCH(QString, list);
        QFETCH(QString, procedure);
        QFETCH(bool, inItsFolder);
        const bool empty = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"empty");
        const QString folder = QDir::currentPath();
        QDir().mkpath(QStringLiteral("progs"));
        const QString program = empty ? QString() : QDir(folder).filePath("progs/my mailer");
        if (list == u"BROWSEEMAIL")
            addAddress("A1", "", program);
        else
            addApplication("Mailer", program);
        RecordingRunner runner;
        Launcher::allow(program); // agreed to before
        BrowseWindow* browse = files.startList(qPrintable(list), 1);
        QVERIFY(browse);
        QPushButton* run = browse->ownButton(0);
        FormWindow* form = nullptr;
        if (!procedure.isEmpty()) {
            form = files.formFrom(browse, "Change", qPrintable(procedure));
            QVERIFY(form);
            run = form->button(0);
        }
        QVERIFY(run);
        QVERIFY(run->text().isEmpty());
        QVERIFY(run->toolTip().startsWith("Click button to run"));
        run->click();
        QTest::qWait(20);
        const QString where = inItsFolder ? Launcher::folderOf(program) : QString();
        QCOMPARE(runner.started,
                 empty ? QStringList{} : QStringList{program + QStringLiteral(" in ") + where});
        QVERIFY(files.presenter.shown().isEmpty());
        QCOMPARE(QDir::currentPath(), folder);
        if (form) {
            QVERIFY(form->engine().isOpen()); // the form stays open
            form->cancelButton()->click();
            QTRY_VERIFY(!files.form(qPrintable(procedure)));
        }
    }

    // The two date buttons open the popup calendar on their own field; the
    // date picked there is what the field shows and what is saved.
    void dateButtonsThroughCalendar()
    {
        FormWindow::setDatePicker(
            [](QWidget* anchor, qint32 date) { return popupCalendar(anchor, date); });
        addAddress("A1", "");
        BrowseWindow* list = files.startList("BROWSEEMAIL", 1);
        QVERIFY(list);
        FormWindow* form = files.formFrom(list, "Change", "UPDATEEMAIL");
        QVERIFY(form);
        form->sheet()->setCurrentIndex(2);
        const qint32 today = clock::today();
        for (int field : {Date5Field, Date6Field}) {
            QToolButton* button = form->calendarButton(field);
            QVERIFY(button);
            QCOMPARE(button->toolTip(), "Select date");
            button->click();
            QPointer<PopupCalendar> calendar;
            QTRY_VERIFY([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* c = qobject_cast<PopupCalendar*>(w); c && c->isVisible())
                        calendar = c;
                return !calendar.isNull();
            }());
            // The calendar opens on today for an empty date; the user picks
            // the 3rd of the month (the 5th for the second field).
            const QString day = field == Date5Field ? "3" : "5";
            QToolButton* cell = nullptr;
            for (int c = 0; c < PopupCalendar::CellCount && !cell; ++c)
                if (calendar->cellText(c) == day)
                    cell = calendar->cellButton(c);
            QVERIFY(cell);
            QTest::mouseClick(cell, Qt::LeftButton);
            QTRY_VERIFY(calendar.isNull() || !calendar->isVisible());
            const qint32 expected = today - 24 + day.toInt(); // the shown month is December
            QTRY_COMPARE(form->engine().value(form->engine().field(field).field).toInt(), expected);
            QCOMPARE(qobject_cast<QLineEdit*>(form->control(field))->text(),
                     Picture::format("@d6", expected));
        }
        save(form);
        QCOMPARE(stored("A1", "EMA:USERDEF05").toInt(), today - 21);
        QCOMPARE(stored("A1", "EMA:USERDEF06").toInt(), today - 19);
        FormWindow::setDatePicker({});
    }

    // Every prompt and control of every tab lies inside its page at the
    // forms' opening sizes.
    void formsShowAllTheyHold_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("procedure");
        QTest::newRow("address") << "BROWSEEMAIL"
                                 << "UPDATEEMAIL";
        QTest::newRow("category") << "BROWSEEMAILCATEGORIES"
                                  << "UPDATEEMCATEG";
        QTest::newRow("application") << "BROWSEMAILAPP"
                                     << "UPDATEMAILAPP";
    }
    void formsShowAllTheyHold()
    {
        QFETCH(QString, list);
        QFETCH(QString, procedure);
        BrowseWindow* browse = files.startList(qPrintable(list), 0);
        QVERIFY(browse);
        FormWindow* form = files.formFrom(browse, "Insert", qPrintable(procedure));
        QVERIFY(form);
        for (int tab = 0; tab < form->sheet()->count(); ++tab) {
            form->sheet()->setCurrentIndex(tab);
            QWidget* page = form->sheet()->widget(tab);
            QTRY_VERIFY(page->isVisible());
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(
                    page->rect().contains(w->geometry()),
                    qPrintable(QStringLiteral("%1 on tab %2").arg(w->accessibleName()).arg(tab)));
        }
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form(qPrintable(procedure)));
    }

    // A ticked address shows its identifier on silver, the other columns as usual.
    void tickedAddressColours()
    {
        QCOMPARE(addRecord(*files.data, "EMAIL", {{"EMA:EMAIL_ID", "T1"}, {"EMA:TICK", "X"}}),
                 NoError);
        addAddress("U1", "");
        BrowseWindow* list = files.startList("BROWSEEMAIL", 2);
        QVERIFY(list);
        const BrowseRow& ticked = list->engine().queue()[0];
        QCOMPARE(ticked.colours[0], (BrowseColours{-1, 12632256, 8388608, 12632256}));
        for (size_t c = 1; c < ticked.colours.size(); ++c)
            QCOMPARE(ticked.colours[c], BrowseColours{});
        for (const BrowseColours& c : list->engine().queue()[1].colours)
            QCOMPARE(c, BrowseColours{});
        // Only the frame starts this list: no Select button.
        QVERIFY(!list->button("Select") || !list->button("Select")->isVisible());
    }
};

QTEST_MAIN(TestAddressBook)
#include "test_address_book.moc"
