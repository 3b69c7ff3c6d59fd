// The guide behind F1: every window that either program registers names a
// section that its edition's built guide has; F1 in each window, the Help
// buttons and the toolbar's "Get Help" open the guide there (in a form, at the
// field); and the built guides hold no broken internal link or picture.
#include "app/koral_procedures.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "engine/widgets/tree_window.h"
#include "guide/guide_window.h"
#include "guide/help_sections.h"
#include "guide/user_guide.h"
#include "viewer/viewer_procedures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

using namespace koral;
using namespace koral::test;

Q_DECLARE_METATYPE(koral::Edition)

namespace {

void registerProgram(Edition edition, WindowServices& services, CountedOpen& opener)
{
    if (edition == Edition::Full)
        registerKoralProcedures(services, opener);
    else
        registerViewerProcedures(services, opener);
}

// What a program registers, without the fixture's own procedures.
QStringList programProcedures(Edition edition)
{
    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    WindowServices services(edition);
    registerProgram(edition, services, opener);
    return services.procedures();
}

// The internal links and pictures of a built HTML guide that lead nowhere:
// a "#name" or "file.html#name" with no such id or anchor name in that file,
// a linked file or picture that is not there.
QStringList brokenLinks(const QString& file)
{
    QStringList broken;
    const QDir folder = QFileInfo(file).dir();
    QHash<QString, QSet<QString>> names; // file -> its ids and anchor names
    const auto namesOf = [&](const QString& path) -> const QSet<QString>& {
        if (!names.contains(path)) {
            QFile in(path);
            QSet<QString>& set = names[path];
            if (in.open(QIODevice::ReadOnly)) {
                static const QRegularExpression id(QStringLiteral("\\s(?:id|name)=\"([^\"]+)\""));
                const QString html = QString::fromUtf8(in.readAll());
                for (const auto& m : id.globalMatch(html))
                    set.insert(m.captured(1));
            }
        }
        return names[path];
    };
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {file + QStringLiteral(": cannot be read")};
    const QString html = QString::fromUtf8(in.readAll());
    static const QRegularExpression link(QStringLiteral("\\s(href|src)=\"([^\"]*)\""));
    for (const auto& m : link.globalMatch(html)) {
        const QString target = m.captured(2);
        if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
            continue; // outside the guide
        const QString path = target.section(u'#', 0, 0);
        const QString anchor = target.section(u'#', 1);
        const QString inFile = path.isEmpty() ? file : folder.filePath(path);
        if (!QFileInfo(inFile).isFile())
            broken << m.captured(1) + QStringLiteral("=") + target;
        else if (!anchor.isEmpty() && !namesOf(inFile).contains(anchor))
            broken << m.captured(1) + QStringLiteral("=") + target;
    }
    return broken;
}

// F1 as the user presses it, where the focus is in the window.
void pressF1(QWidget* window)
{
    QWidget* at = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(at, Qt::Key_F1);
}

} // namespace

class TestUserGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { UserGuide::setFolder(QStringLiteral(KORAL_GUIDE_DIR)); }

    void editions_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("koral") << Edition::Full;
        QTest::newRow("krfloppy") << Edition::Viewer;
    }

    void everyWindowHasItsSectionInTheGuide_data() { editions_data(); }
    void everyWindowHasItsSectionInTheGuide()
    {
        QFETCH(Edition, edition);
        const QStringList procedures = programProcedures(edition);
        QVERIFY(procedures.contains(QStringLiteral("UPDATENETADDR")));
        QVERIFY(procedures.contains(QStringLiteral("USERSGUIDE")));
        GuideWindow guide;
        QVERIFY(guide.load(UserGuide::guideFile(edition)));
        QVERIFY(guide.hasAnchor(QString::fromLatin1(GuideContentsSection)));
        QStringList unnamed, missing;
        for (const QString& procedure : procedures) {
            const QString section = helpSection(procedure);
            if (section.isEmpty())
                unnamed << procedure;
            else if (!guide.hasAnchor(section))
                missing << procedure + QStringLiteral(" #") + section;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("windows without a section: ") +
                                               unnamed.join(QStringLiteral(", "))));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("sections not in the guide: ") +
                                               missing.join(QStringLiteral(", "))));
    }

    // A section named for a procedure that neither program registers is a
    // misspelt name, which leaves the real window without its section.
    void everySectionNamesARegisteredWindow()
    {
        const QStringList registered =
            programProcedures(Edition::Full) + programProcedures(Edition::Viewer);
        QStringList stale;
        for (const HelpSection& s : helpSections())
            if (!registered.contains(QLatin1String(s.procedure)))
                stale << QString::fromLatin1(s.procedure);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QStringLiteral(", "))));
    }

    // Each registered window, opened as the programs open it (a form called
    // to insert, a lookup called to select, the rest started), takes F1 at
    // its focus and shows the guide at its section, or at the field's entry
    // where the guide describes the field.
    void f1InEveryWindowOpensItsSection_data() { editions_data(); }
    void f1InEveryWindowOpensItsSection()
    {
        QFETCH(Edition, edition);
        ReferenceFiles files;
        files.setUp(edition);
        const auto done = qScopeGuard([&files] { files.tearDown(); });
        registerProgram(edition, *files.services, *files.opener);
        UserGuide* guide = UserGuide::of(*files.services);
        QVERIFY(guide);
        QVERIFY(guide->window().file() == UserGuide::guideFile(edition));
        const auto host = QPointer(files.services->start(QStringLiteral("HOST")));
        QVERIFY(host);

        // Procedures that do their work as soon as they start (a backup, a
        // copy, a format, a repair, an export that first asks for its file),
        // never started here; and those that show no window
        // of their own without the report that runs them.
        const QSet<QString> actAtOnce{"STANDARDBACKUP", "FORMATFLOPPY",    "KORALFLOPPY",
                                      "COPYTOSERVER",   "COPYTOFOLDER",    "EXPORTBOOKMARKS",
                                      "EXPORTFIREFOX",  "REPORTSTOFOLDER", "REPORTSFROMFOLDER",
                                      "FILEREPAIR"};
        const QStringList needAReport{"EDITPAGE", "REPORTTASK"};
        std::vector<QCoro::Task<int>> calls; // the host's calls, alive until they end
        QStringList wrong, withoutWindow;
        int pressed = 0;
        for (const QString& procedure : programProcedures(edition)) {
            const QString section = helpSection(procedure);
            if (actAtOnce.contains(procedure))
                continue;
            if (procedure == QLatin1String("USERSGUIDE") ||
                procedure == QLatin1String("KEYBOARDSHORTCUTS")) {
                // The Help menu's entries open the guide itself.
                files.services->start(procedure);
                QTRY_VERIFY(guide->window().isVisible());
                if (guide->window().currentAnchor() != section)
                    wrong << procedure;
                guide->window().close();
                continue;
            }
            if (procedure.startsWith(QLatin1String("UPDATE")))
                calls.push_back(host->call(procedure, GlobalCodes::InsertRecord));
            else if (procedure.startsWith(QLatin1String("SELECT")))
                calls.push_back(host->call(procedure, GlobalCodes::SelectRecord));
            else if (procedure.startsWith(QLatin1String("PREVIEW:")))
                calls.push_back(host->call(procedure, 0));
            else
                files.services->start(procedure);
            ProcedureWindow* window = nullptr;
            const auto shown = [&]() -> ProcedureWindow* {
                for (ProcedureWindow* w : files.services->windows())
                    if (w->procedure() == procedure && w->isVisible())
                        return w;
                return nullptr;
            };
            if (!QTest::qWaitFor([&] { return (window = shown()) != nullptr; }, 2000)) {
                withoutWindow << procedure;
                continue;
            }
            guide->window().close();
            pressF1(window);
            ++pressed;
            QString expected = section;
            if (auto* form = qobject_cast<FormProcedureWindow*>(window)) {
                const int field = form->form().focusedField();
                if (field >= 0 && guide->window().hasAnchor(
                                      fieldAnchor(form->form().engine().field(field).field)))
                    expected = fieldAnchor(form->form().engine().field(field).field);
            }
            if (!QTest::qWaitFor(
                    [&] {
                        return guide->window().isVisible() &&
                               guide->window().currentAnchor() == expected;
                    },
                    1000))
                wrong << procedure + QStringLiteral(" showed #") + guide->window().currentAnchor() +
                             QStringLiteral(", not #") + expected;
            // Close what opened, the host aside; a form left unchanged asks nothing.
            for (ProcedureWindow* w : files.services->windows())
                if (w != host)
                    w->closeWindow();
            QTRY_COMPARE(files.services->windows().size(), qsizetype(1));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QCOMPARE(withoutWindow.join(u' '), needAReport.join(u' '));
        QVERIFY(pressed > 10);
    }

    // F1 in the frame opens the guide from its start. The Help buttons and
    // the toolbar's "Get Help" press F1 on the window's behalf: a list's at
    // the list's section, a form's at the field last in use, also when the
    // button itself has taken the focus.
    void helpButtonsAndGetHelpOpenTheSection()
    {
        ReferenceFiles files;
        files.setUp(Edition::Full);
        const auto done = qScopeGuard([&files] { files.tearDown(); });
        registerKoralProcedures(*files.services, *files.opener);
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        UserGuide* guide = UserGuide::of(*files.services);

        // F1 in the frame with no window open: the guide from its start.
        QTest::keyClick(&frame, Qt::Key_F1);
        QTRY_COMPARE(guide->window().currentAnchor(), QString::fromLatin1(GuideContentsSection));
        guide->window().close();

        BrowseWindow* list = files.startList("BROWSENETADDR", 0);
        QVERIFY(list);
        auto* listHelp = list->findChild<QPushButton*>(QStringLiteral("Help"));
        if (!listHelp)
            for (QPushButton* b : list->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Help"))
                    listHelp = b;
        QVERIFY(listHelp);
        listHelp->click();
        QTRY_COMPARE(guide->window().currentAnchor(), QStringLiteral("items-list"));
        guide->window().close();

        auto call = list->call(QStringLiteral("UPDATENETADDR"), GlobalCodes::InsertRecord);
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        const auto fieldOf = [form](const char* label) {
            for (int f = 0; f < form->engine().fieldCount(); ++f)
                if (form->engine().field(f).field == QLatin1String(label))
                    return f;
            return -1;
        };
        const int title = fieldOf("NET:TITLE");
        QVERIFY(title >= 0);
        form->focusField(title);
        QTRY_COMPARE(form->focusedField(), title);
        form->helpButton()->setFocus();
        form->helpButton()->click();
        QTRY_COMPARE(guide->window().currentAnchor(), QStringLiteral("field-net-title"));
        guide->window().close();

        // The toolbar's "Get Help" with the form in front; a field the guide
        // does not describe opens the form's section.
        const int hints = fieldOf("NET:USERDEF01");
        QVERIFY(hints >= 0);
        QVERIFY(!guide->window().hasAnchor(fieldAnchor(QStringLiteral("NET:USERDEF01"))));
        form->sheet()->setCurrentWidget(form->control(hints)->parentWidget());
        form->focusField(hints);
        QTRY_COMPARE(form->focusedField(), hints);
        QAction* getHelp = frame.browseAction(HelpButton);
        QTRY_VERIFY(getHelp->isEnabled());
        getHelp->trigger();
        QTRY_COMPARE(guide->window().currentAnchor(), QStringLiteral("item-form"));
        // The section is scrolled to, not only named.
        QVERIFY(guide->window().browser()->verticalScrollBar()->value() > 0);
    }

    // The guide's window: contents, index, search and links lead to sections.
    void contentsIndexAndSearchLeadToSections()
    {
        GuideWindow guide;
        QVERIFY(guide.load(UserGuide::guideFile(Edition::Full)));
        QVERIFY(guide.contents()->topLevelItemCount() > 10);
        QTreeWidgetItem* start = guide.contents()->topLevelItem(0);
        QCOMPARE(start->text(0), QStringLiteral("Getting started"));
        QVERIFY(start->childCount() >= 8);

        // The index is in alphabetical order and holds the described fields.
        QStringList entries;
        for (int i = 0; i < guide.index()->count(); ++i)
            entries << guide.index()->item(i)->text();
        QVERIFY(
            std::is_sorted(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            }));
        const auto found = entries.indexOf(QStringLiteral("Title / Name"));
        QVERIFY2(found >= 0, qPrintable(entries.join(QStringLiteral(" | "))));
        emit guide.index()->itemClicked(guide.index()->item(int(found)));
        QCOMPARE(guide.currentAnchor(), QStringLiteral("field-net-title"));

        // Search lists each section once with its matches; a miss says so.
        guide.searchBox()->setText(QStringLiteral("Referential Integrity"));
        QVERIFY(guide.searchResults()->count() >= 1);
        QListWidgetItem* last = guide.searchResults()->item(guide.searchResults()->count() - 1);
        QVERIFY2(last->text().startsWith(QLatin1String("Messages")), qPrintable(last->text()));
        emit guide.searchResults()->itemClicked(last);
        QCOMPARE(guide.currentAnchor(), QStringLiteral("messages"));
        guide.searchBox()->setText(QStringLiteral("zzqx no such words"));
        QCOMPARE(guide.searchResults()->count(), 0);

        // Every picture of the text shows in the window.
        QStringList pictures, unshown;
        for (QTextBlock b = guide.browser()->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                    image.isValid()) {
                    pictures << image.name();
                    const QVariant loaded = guide.browser()->document()->resource(
                        QTextDocument::ImageResource, QUrl(image.name()));
                    if (loaded.value<QImage>().isNull() && loaded.value<QPixmap>().isNull())
                        unshown << image.name();
                }
        QVERIFY(pictures.size() >= 5);
        QVERIFY2(unshown.isEmpty(), qPrintable(unshown.join(u' ')));

        // A link of the text leads to its section in the same window.
        emit guide.browser()->anchorClicked(QUrl(QStringLiteral("#categories")));
        QCOMPARE(guide.currentAnchor(), QStringLiteral("categories"));
        QCOMPARE(guide.contents()->currentItem()->text(0), QStringLiteral("Categories"));
    }

    // No internal link or picture of either built guide leads nowhere; the
    // check itself finds a broken anchor, file and picture.
    void builtGuidesHaveNoBrokenLinks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("broken");
        QTest::newRow("koral") << UserGuide::guideFile(Edition::Full) << QStringList{};
        QTest::newRow("krfloppy") << UserGuide::guideFile(Edition::Viewer) << QStringList{};
        QTest::newRow("broken fixture")
            << QStringLiteral("fixture")
            << QStringList{"href=#nowhere", "href=other.html", "src=pictures/none.png"};
    }
    void builtGuidesHaveNoBrokenLinks()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, broken);
        QTemporaryDir dir;
        if (file == QLatin1String("fixture")) {
            file = dir.filePath(QStringLiteral("guide.html"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(
                "<h1 id=\"here\">Here</h1><a href=\"#here\">ok</a> <a href=\"#nowhere\">x</a>\n"
                "<a href=\"other.html\">x</a> <img src=\"pictures/none.png\">\n"
                "<a href=\"https://example.org/\">out</a>");
        }
        QVERIFY(!file.isEmpty());
        QCOMPARE(brokenLinks(file), broken);
    }
};

QTEST_MAIN(TestUserGuide)
#include "test_user_guide.moc"
