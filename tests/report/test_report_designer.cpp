// The report designer as a user meets it: the window called from a report
// task's window, its actions and keys, the canvas, the dictionary tree, the
// property panel, undo and redo, saving, clipping and leaving.
#include "../data/catalog_fixture.h"

#include "data/counted_open.h"
#include "data/field_cipher.h"
#include "data/standard_messages.h"
#include "engine/ask.h"
#include "engine/profile.h"
#include "engine/widgets/widget_asker.h"
#include "report/report_designer.h"
#include "report/report_designer_canvas.h"
#include "report/report_file.h"
#include "report/report_pages.h"
#include "report/runtime_report.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

class HostWindow : public ProcedureWindow
{
public:
    using ProcedureWindow::ProcedureWindow;
};

// What a report task gives the report: here only its window matters.
class TestHost : public ReportHost
{
public:
    explicit TestHost(ProcedureWindow& window) : m_window(window) {}
    QCoro::Task<int> previewPages(std::shared_ptr<const ReportPages>) override { co_return 2; }
    void showError(const QString&, const QString&) override {}
    Asker& asker() override { return ask::current(); }
    QPrinter& printer() override { return m_window.services().printer(); }
    ProcedureWindow& window() override { return m_window; }

private:
    ProcedureWindow& m_window;
};

struct Outcome
{
    bool done = false;
    int result = -1;
};

QCoro::Task<> design(RuntimeReport* report, ReportHost* host, Outcome* out)
{
    out->result = co_await report->editPage(*host);
    out->done = true;
}

ReportElement text(const QString& t, QRectF rect)
{
    ReportElement e;
    e.kind = ReportElementKind::Text;
    e.text = t;
    e.rect = rect;
    return e;
}

// A page header with a title and a detail band with one field.
ReportDefinition smallReport()
{
    ReportDefinition d;
    d.name = QStringLiteral("Small");
    ReportBand header;
    header.kind = ReportBandKind::PageHeader;
    header.height = 10;
    header.elements.push_back(text(QStringLiteral("Sites"), QRectF(0, 0, 40, 6)));
    ReportBand detail;
    detail.kind = ReportBandKind::Detail;
    detail.height = 6;
    ReportElement field;
    field.kind = ReportElementKind::Field;
    field.field = QStringLiteral("NET:TITLE");
    field.rect = QRectF(0, 0, 60, 5);
    detail.elements.push_back(field);
    d.bands = {header, detail};
    return d;
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_saved;
    ScriptedPresenter m_presenter;
    std::unique_ptr<StandardMessages> m_messages;
    std::unique_ptr<CountedOpen> m_opener;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<WindowServices> m_services;
    std::unique_ptr<ScriptedAsker> m_asker;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<RuntimeReport> m_report;
    Outcome m_outcome;
    QPointer<ReportDesignerWindow> m_designer;

    // Opens the designer on definition, as the report task calls it.
    ReportDesignerWindow* open(const ReportDefinition& definition, const QString& path)
    {
        m_report = std::make_unique<RuntimeReport>();
        m_report->definition() = definition;
        m_report->reportPath = path;
        ProcedureWindow* host = m_services->start(QStringLiteral("HOST"));
        m_host = std::make_unique<TestHost>(*host);
        m_outcome = {};
        design(m_report.get(), m_host.get(), &m_outcome);
        m_designer = qobject_cast<ReportDesignerWindow*>(host->callee());
        if (m_designer)
            QTest::qWait(10); // the window's opening event
        return m_designer;
    }

    QString reportPath(const char* name) const
    {
        return m_dir.filePath(QStringLiteral("REPORTS/") + QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        m_saved = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(QStringLiteral("REPORTS"));
        FieldCipher::setKey(FieldCipher::newKey());
        DataContext ctx(Edition::Full);
        for (const char* label : {"WEBTYPES", "NETADDR", "WEBPAGES", "NETFILES"})
            QCOMPARE(ctx.file(QLatin1String(label))->create(), NoError);
        QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "Alpha"}}), NoError);
        QCOMPARE(addRecord(
                     ctx, "NETADDR",
                     {{"NET:NETADDR_ID", "S1"}, {"NET:TYPE", "Alpha"}, {"NET:TITLE", "Able site"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:NETADDR_ID", "S1"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:WEBPAGE_ID", "P1"}}),
                 NoError);
    }

    void cleanupTestCase() { QDir::setCurrent(m_saved); }

    void init()
    {
        Profile::setApplicationPath(m_dir.filePath(QStringLiteral("profile.ini")));
        m_messages = std::make_unique<StandardMessages>(m_presenter);
        m_opener = std::make_unique<CountedOpen>(*m_messages);
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1280, 900);
        m_area->show();
        m_area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_area.get()));
        m_services = std::make_unique<WindowServices>(Edition::Full);
        m_services->setMdiArea(m_area.get());
        m_services->registerProcedure(QStringLiteral("HOST"),
                                      [](const ProcedureStart& s) { return new HostWindow(s); });
        registerReportDesigner(*m_services, *m_opener);
        m_asker = std::make_unique<ScriptedAsker>();
    }

    void cleanup()
    {
        // Whatever a test left open goes without saving.
        for (int i = 0; i < 3; ++i)
            m_asker->setNextAnswer(ButtonNo);
        m_services->closeAll();
        QTRY_VERIFY(!m_designer);
        m_services.reset();
        m_host.reset();
        m_report.reset();
        m_area.reset();
        m_asker.reset();
        m_opener.reset();
        m_messages.reset();
    }

    // Every kind of change is one step: undo gives the report as it was,
    // redo as it became.
    void undoAndRedoEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* c : {"add band",       "remove band",      "band height",
                              "group level",    "new page before",  "add text",
                              "add line",       "add box",          "field from the tree",
                              "field dropped",  "move by key",      "resize by key",
                              "align",          "delete",           "bold",
                              "text alignment", "border",           "font size",
                              "text typed",     "landscape",        "margin",
                              "paper",          "report name",      "order",
                              "duplicate",      "into another band"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void undoAndRedoEveryChange()
    {
        QFETCH(QString, change);
        ReportDefinition start = smallReport();
        ReportBand group;
        group.kind = ReportBandKind::GroupHeader;
        group.level = ReportGroupLevel::Site;
        start.bands.insert(start.bands.begin() + 1, group);
        ReportDesignerWindow* w = open(start, reportPath("UNDO.krp"));
        QVERIFY(w);
        ReportDesignScene* scene = w->scene();
        ReportDesignDocument& doc = w->document();
        const ReportDefinition before = doc.definition();
        const auto trigger = [w](const char* name) {
            QAction* a = w->action(QString::fromLatin1(name));
            QVERIFY2(a && a->isEnabled(), name);
            a->trigger();
        };
        const auto selectBoth = [&] {
            scene->selectElements({{0, 0}});
            doc.addElement(0, text(QStringLiteral("Second"), QRectF(50, 3, 20, 5)));
            scene->selectElements({{0, 0}, {0, 1}});
        };
        const auto panel = [w](const char* name) {
            for (auto* spin : w->findChildren<QDoubleSpinBox*>()) {
                if (spin->accessibleName() == QLatin1String(name))
                    return spin;
            }
            return static_cast<QDoubleSpinBox*>(nullptr);
        };
        w->view()->setFocus();
        QTRY_VERIFY(w->view()->hasFocus());

        ReportDefinition expectedBefore = before;
        if (change == u"add band") {
            trigger("addBand:1:0"); // report footer
        } else if (change == u"remove band") {
            scene->setCurrentBand(0);
            trigger("removeBand");
        } else if (change == u"band height") {
            scene->setCurrentBand(1);
            panel("Band height")->setValue(14);
        } else if (change == u"group level") {
            scene->setCurrentBand(1);
            trigger("level:1");
        } else if (change == u"new page before") {
            scene->setCurrentBand(2);
            for (auto* box : w->findChildren<QCheckBox*>()) {
                if (box->accessibleName() == u"New page before")
                    box->click();
            }
        } else if (change == u"add text" || change == u"add line" || change == u"add box") {
            scene->setCurrentBand(2);
            trigger(change == u"add text"   ? "insertText"
                    : change == u"add line" ? "insertLine"
                                            : "insertBox");
        } else if (change == u"field from the tree") {
            scene->setCurrentBand(2);
            QTreeWidget* tree = w->dictionaryTree();
            const auto found = tree->findItems(QStringLiteral("NET1:FILE_NAME"),
                                               Qt::MatchContains | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            tree->setFocus();
            tree->setCurrentItem(found.first());
            QTest::keyClick(tree, Qt::Key_Return);
        } else if (change == u"field dropped") {
            QMimeData mime;
            mime.setData(QString::fromLatin1(ReportDesignView::FieldMimeType), "WEB:TYPE");
            w->view()->ensureVisible(scene->bandRect(1));
            const QPoint at = w->view()->mapFromScene(scene->bandRect(1).center());
            // As a drag from the tree comes: entering, moving over the band, dropping.
            QWidget* viewport = w->view()->viewport();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QVERIFY(move.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(drop.isAccepted());
            QCOMPARE(doc.band(1).elements.back().field, QStringLiteral("WEB:TYPE"));
            QCOMPARE(scene->selectedElements(), (QList<ReportElementRef>{{1, 0}}));
        } else if (change == u"move by key" || change == u"resize by key") {
            scene->selectElements({{0, 0}});
            const Qt::KeyboardModifiers mods =
                change == u"move by key" ? Qt::NoModifier : Qt::ShiftModifier;
            QTest::keyClick(w->view(), Qt::Key_Right, mods);
            QTest::keyClick(w->view(), Qt::Key_Down, mods);
        } else if (change == u"align") {
            selectBoth();
            expectedBefore = doc.definition();
            trigger("alignTop");
        } else if (change == u"delete") {
            scene->selectElements({{2, 0}});
            QTest::keyClick(w->view(), Qt::Key_Delete);
        } else if (change == u"bold" || change == u"text alignment" || change == u"border") {
            scene->selectElements({{0, 0}});
            trigger(change == u"bold"             ? "bold"
                    : change == u"text alignment" ? "textRight"
                                                  : "border");
        } else if (change == u"font size") {
            scene->selectElements({{0, 0}});
            panel("Font size")->setValue(14);
        } else if (change == u"text typed") {
            scene->selectElements({{0, 0}});
            auto* entry = w->findChild<QLineEdit*>();
            for (auto* e : w->findChildren<QLineEdit*>()) {
                if (e->accessibleName() == u"Text or display picture")
                    entry = e;
            }
            entry->setFocus();
            entry->selectAll();
            QTest::keyClicks(entry, QStringLiteral("Web sites"));
            QTest::keyClick(entry, Qt::Key_Return);
        } else if (change == u"duplicate") {
            scene->selectElements({{0, 0}});
            trigger("duplicate");
            QCOMPARE(doc.band(0).elements.size(), size_t(2));
            QCOMPARE(doc.band(0).elements[1].rect, QRectF(2, 2, 40, 6));
            QCOMPARE(scene->selectedElements(), (QList<ReportElementRef>{{0, 1}}));
        } else if (change == u"into another band") {
            scene->selectElements({{0, 0}}); // 6 mm high, into the group band of 6 mm
            trigger("toNextBand");
            QVERIFY(doc.band(0).elements.empty());
            QCOMPARE(doc.band(1).elements.size(), size_t(1));
            QCOMPARE(doc.band(1).elements[0].text, QStringLiteral("Sites"));
            QCOMPARE(scene->selectedElements(), (QList<ReportElementRef>{{1, 0}}));
        } else if (change == u"landscape") {
            trigger("landscape");
        } else if (change == u"margin") {
            panel("Left margin")->setValue(25);
        } else if (change == u"paper") {
            trigger("paper:Letter");
        } else if (change == u"report name" || change == u"order") {
            const QString name = change == u"order" ? QStringLiteral("Order of the records")
                                                    : QStringLiteral("Report name");
            for (auto* e : w->findChildren<QLineEdit*>()) {
                if (e->accessibleName() == name) {
                    e->setFocus();
                    e->selectAll();
                    QTest::keyClicks(e, change == u"order" ? QStringLiteral("-NET:TITLE")
                                                           : QStringLiteral("Renamed"));
                    QTest::keyClick(e, Qt::Key_Return);
                }
            }
        }
        const ReportDefinition after = doc.definition();
        QVERIFY2(after != expectedBefore, "the change changed nothing");
        QVERIFY(doc.isModified());
        // One undo takes the whole change back, through the menu's action and Ctrl+Z.
        w->view()->setFocus();
        QTest::keyClick(w->view(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(doc.definition() == expectedBefore);
        QTest::keyClick(w->view(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(doc.definition() == after);
        w->action(QStringLiteral("undo"))->trigger();
        QVERIFY(doc.definition() == expectedBefore);
        w->action(QStringLiteral("redo"))->trigger();
        QVERIFY(doc.definition() == after);
        // The canvas shows what the report holds after undo and redo alike.
        for (int b = 0; b < doc.bandCount(); ++b)
            QCOMPARE(scene->bandRect(b).height(), doc.band(b).height);
        QCOMPARE(m_asker->asked().size(), 0);
    }

    // Bands keep the order in which they print; a band that is there already
    // cannot be added twice, nor a group level taken twice.
    void bandsKeepTheirPrintingOrder()
    {
        ReportDesignerWindow* w = open(ReportDefinition{}, reportPath("ORDER.krp"));
        ReportDesignDocument& doc = w->document();
        for (const char* name : {"addBand:6:0", "addBand:3:0", "addBand:5:1", "addBand:4:1",
                                 "addBand:4:3", "addBand:0:0", "addBand:2:0"})
            w->action(QString::fromLatin1(name))->trigger();
        QStringList order;
        for (int b = 0; b < doc.bandCount(); ++b)
            order << bandCaption(doc.band(b));
        QCOMPARE(order, (QStringList{"Page header", "Report header", "Group header: Category",
                                     "Group header: Web page", "Detail: each downloaded file",
                                     "Group footer: Category", "Page footer"}));
        QVERIFY(!w->action(QStringLiteral("addBand:6:0"))->isEnabled());
        QCOMPARE(doc.addBand(ReportBandKind::Detail), -1);
        w->scene()->setCurrentBand(3); // the page group
        QVERIFY(!doc.setBandLevel(3, ReportGroupLevel::Category));
        QVERIFY(doc.setBandLevel(3, ReportGroupLevel::Site));
        QCOMPARE(bandCaption(doc.band(3)), QStringLiteral("Group header: Web site"));
        // A footer given an inner level moves before the outer footers, and
        // stays the band the user works on.
        w->action(QStringLiteral("addBand:5:2"))->trigger(); // web site footer, before category's
        w->scene()->setCurrentBand(6);
        QCOMPARE(bandCaption(doc.band(6)), QStringLiteral("Group footer: Category"));
        w->action(QStringLiteral("level:3"))->trigger();
        QCOMPARE(bandCaption(doc.band(5)), QStringLiteral("Group footer: Web page"));
        QCOMPARE(w->scene()->currentBand(), 5);
    }

    // What the designer saves reads back as the same report.
    void savedDesignReloadsEqual()
    {
        const QString path = reportPath("SAVED.krp");
        ReportDesignerWindow* w = open(startingReport(), path);
        QVERIFY(w);
        ReportDesignDocument& doc = w->document();
        const int band = doc.addBand(ReportBandKind::GroupFooter, ReportGroupLevel::Category);
        QVERIFY(band >= 0);
        w->scene()->setCurrentBand(band);
        w->action(QStringLiteral("insertLine"))->trigger();
        w->action(QStringLiteral("insertText"))->trigger();
        w->action(QStringLiteral("bold"))->trigger();
        w->action(QStringLiteral("insertPAGE"))->trigger();
        w->action(QStringLiteral("landscape"))->trigger();
        // A field dropped where the pointer was, between the printer's dots.
        QVERIFY(doc.addField(band, QStringLiteral("NET:URL"), QPointF(61 + 1.0 / 3, 1 + 1.0 / 7))
                    .isValid());
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!doc.isModified());
        ReportDefinition read;
        QCOMPARE(readReportFile(path, &read), NoError);
        QVERIFY(read == doc.definition());
        QVERIFY(read.page.landscape);
        QCOMPARE(read.bands[size_t(band)].elements.size(), size_t(4));
        // Leaving after the save asks nothing, and the report object holds the design.
        w->closeWindow();
        QTRY_VERIFY(m_outcome.done);
        QCOMPARE(m_outcome.result, 0);
        QVERIFY(m_report->definition() == read);
        QCOMPARE(m_asker->asked().size(), 0);
    }

    // With the mouse: an element dragged by its middle moves, one dragged by
    // its corner grows, a band's lower edge dragged makes it higher; each is one step.
    void mouseMovesAndResizes()
    {
        ReportDesignerWindow* w = open(smallReport(), reportPath("MOUSE.krp"));
        ReportDesignView* view = w->view();
        ReportDesignScene* scene = w->scene();
        ReportDesignDocument& doc = w->document();
        QWidget* viewport = view->viewport();
        const auto drag = [&](QPointF from, QPointF by) {
            const QPoint a = view->mapFromScene(from);
            const QPoint b = view->mapFromScene(from + by);
            QTest::mousePress(viewport, Qt::LeftButton, {}, a);
            QTest::mouseMove(viewport, (a + b) / 2);
            QTest::mouseMove(viewport, b);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
        };
        const auto near = [](double a, double b) { return std::abs(a - b) <= 0.3; };
        view->ensureVisible(scene->bandRect(0));

        drag(scene->elementRect({0, 0}).center(), QPointF(10, 2));
        QRectF r = doc.definition().bands[0].elements[0].rect;
        QVERIFY2(near(r.x(), 10) && near(r.y(), 2),
                 qPrintable(QStringLiteral("%1 %2").arg(r.x()).arg(r.y())));
        QCOMPARE(r.size(), QSizeF(40, 6));
        QCOMPARE(doc.undoStack().count(), 1);

        drag(scene->elementRect({0, 0}).bottomRight(), QPointF(5, -2)); // selected: its handle
        r = doc.definition().bands[0].elements[0].rect;
        QVERIFY2(near(r.width(), 45) && near(r.height(), 4),
                 qPrintable(QString::number(r.width())));
        QVERIFY(near(r.x(), 10));

        // Pressing an element of another band makes that band the current one
        // while the press goes on to move it.
        QCOMPARE(scene->currentBand(), 0);
        drag(scene->elementRect({1, 0}).center() - QPointF(10, 0), QPointF(3, 0));
        QCOMPARE(scene->currentBand(), 1);
        QCOMPARE(scene->selectedElements(), (QList<ReportElementRef>{{1, 0}}));
        QVERIFY(near(doc.definition().bands[1].elements[0].rect.x(), 3));

        const QRectF band = scene->bandRect(1);
        drag(QPointF(band.center().x() + 50, band.bottom()), QPointF(0, 5));
        QVERIFY(near(doc.band(1).height, 11));
        QCOMPARE(doc.undoStack().count(), 4);
        QCOMPARE(scene->bandRect(1).height(), doc.band(1).height);
    }

    // A new report has no file yet: Save asks its name and its file in the
    // reports folder together, and takes them only when both can be.
    void newReportAsksForItsFile()
    {
        ReportDefinition fresh;
        fresh.name = QStringLiteral("New report");
        ReportDesignerWindow* w = open(fresh, QString());
        w->action(QStringLiteral("addBand:6:0"))->trigger();
        QFile taken(m_dir.filePath(QStringLiteral("REPORTS/TAKEN.krp")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("REPORTS")) &&
                taken.open(QIODevice::WriteOnly));
        taken.close();
        // Names the question refuses: the report is not saved and keeps its name.
        const QList<QStringList> refused{
            {QString(), QStringLiteral("sites")},
            {QStringLiteral("Sites of mine"), QStringLiteral("much_too_long")},
            {QStringLiteral("Sites of mine"), QStringLiteral("sub/sites")},
            {QStringLiteral("Sites of mine"), QStringLiteral("TAKEN")}};
        for (const QStringList& lines : refused) {
            m_asker->setNextFields(lines);
            QVERIFY(!w->save());
            const auto& q = m_asker->asked().last();
            QCOMPARE(q.kind, ScriptedAsker::Question::Fields);
            QVERIFY2(!q.refusal.isEmpty(), qPrintable(lines.join(u' ')));
        }
        const auto& first = m_asker->asked().first();
        QCOMPARE(first.fields.texts,
                 (QStringList{QStringLiteral("New report"), QStringLiteral("NEWREP01.krp")}));
        QCOMPARE(w->document().definition().name, QStringLiteral("New report"));
        // The dialog itself offers OK only for lines it can take.
        TextQuestionDialog dialog(first.fields);
        QCOMPARE(dialog.field(0)->text(), QStringLiteral("New report"));
        dialog.field(1)->setText(QStringLiteral("much_too_long"));
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.refusalLabel()->text().contains(u"at most 8 characters"));
        dialog.field(1)->setText(QStringLiteral("sites"));
        QVERIFY(dialog.okButton()->isEnabled());
        // Both taken: one question, and the report is written under its name.
        const int asked = int(m_asker->asked().size());
        m_asker->setNextFields(
            QStringList{QStringLiteral("Sites of mine"), QStringLiteral("sites")});
        QVERIFY(w->save());
        QCOMPARE(int(m_asker->asked().size()), asked + 1);
        QCOMPARE(w->document().definition().name, QStringLiteral("Sites of mine"));
        QCOMPARE(m_report->reportPath, m_dir.filePath(QStringLiteral("REPORTS/sites.krp")));
        QVERIFY(QFile::exists(m_report->reportPath));
    }

    // An element outside the page is clipped to it, and the user is told which.
    void elementOutsideThePageIsClipped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QRectF>("clipped");
        QTest::addColumn<bool>("fieldToo"); // the detail band's field of 60 mm
        // The page is A4 with margins of 15 mm: 180 mm between them.
        QTest::newRow("opened beyond the right margin") << "open" << QRectF(160, 0, 20, 6) << false;
        QTest::newRow("margins made wider") << "margins" << QRectF(0, 0, 30, 6) << true;
        QTest::newRow("band made lower") << "band" << QRectF(0, 0, 40, 3) << false;
        QTest::newRow("sized past the edge") << "size" << QRectF(0, 0, 180, 6) << false;
    }

    void elementOutsideThePageIsClipped()
    {
        QFETCH(QString, how);
        QFETCH(QRectF, clipped);
        QFETCH(bool, fieldToo);
        ReportDefinition d = smallReport();
        if (how == u"open")
            d.bands[0].elements[0].rect = QRectF(160, 0, 40, 6);
        ReportDesignerWindow* w = open(d, reportPath("CLIP.krp"));
        ReportDesignDocument& doc = w->document();
        if (how == u"margins") {
            ReportPageSetup page = doc.definition().page;
            page.margins = QMarginsF(15, 15, 165, 15); // 30 mm left
            QVERIFY(doc.setPageSetup(page));
        } else if (how == u"band") {
            QVERIFY(doc.setBandHeight(0, 3));
        } else if (how == u"size") {
            QVERIFY(doc.setElementRect({0, 0}, QRectF(0, 0, 400, 6)));
        }
        QCOMPARE(doc.definition().bands[0].elements[0].rect, clipped);
        QCOMPARE(m_asker->asked().size(), 1);
        const MessageRequest& told = m_asker->asked()[0].message;
        QCOMPARE(told.caption, QStringLiteral("Report Designer"));
        QVERIFY2(told.text.contains(u"Text \"Sites\" in Page header"), qPrintable(told.text));
        QCOMPARE(told.text.contains(u"Field NET:TITLE in Detail"), fieldToo);
        // The clipping is part of the change: undo brings the element back whole.
        if (how != u"open") {
            doc.undoStack().undo();
            QCOMPARE(doc.definition().bands[0].elements[0].rect, QRectF(0, 0, 40, 6));
        }
    }

    // An element wholly outside comes back to the nearest edge rather than vanish.
    void elementWhollyOutsideComesBackToTheEdge()
    {
        ReportDefinition d = smallReport();
        d.bands[0].elements[0].rect = QRectF(300, 20, 30, 6);
        ReportDesignerWindow* w = open(d, reportPath("CLIP.krp"));
        QCOMPARE(w->document().definition().bands[0].elements[0].rect, QRectF(150, 4, 30, 6));
        QCOMPARE(m_asker->asked().size(), 1);
    }

    // Leaving with changes not saved asks first: Yes saves, No leaves the file
    // as it was, Cancel stays in the designer.
    void leavingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("written");
        QTest::newRow("yes") << int(ButtonYes) << true << true << 0 << true;
        QTest::newRow("no") << int(ButtonNo) << true << true << 1 << false;
        QTest::newRow("cancel") << int(ButtonCancel) << true << false << -1 << false;
        QTest::newRow("nothing changed") << 0 << false << true << 1 << false;
    }

    void leavingWithUnsavedChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, changed);
        QFETCH(bool, closes);
        QFETCH(int, result);
        QFETCH(bool, written);
        const QString path = reportPath("LEAVE.krp");
        QFile::remove(path);
        QCOMPARE(writeReportFile(path, smallReport()), NoError);
        ReportDesignerWindow* w = open(smallReport(), path);
        if (changed) {
            w->scene()->setCurrentBand(1);
            w->action(QStringLiteral("insertText"))->trigger();
        }
        if (answer)
            m_asker->setNextAnswer(answer);
        w->action(QStringLiteral("close"))->trigger();
        QTest::qWait(0);
        QCOMPARE(m_asker->asked().size(), changed ? 1 : 0);
        if (changed) {
            const MessageRequest& asked = m_asker->asked()[0].message;
            QCOMPARE(asked.buttons, int(ButtonYes | ButtonNo | ButtonCancel));
            QVERIFY(asked.text.contains(u"save the changes"));
        }
        if (closes) {
            QTRY_VERIFY(m_outcome.done);
            QCOMPARE(m_outcome.result, result);
        } else {
            QVERIFY(m_designer && m_designer->isVisible());
            QVERIFY(!m_outcome.done);
        }
        ReportDefinition read;
        QCOMPARE(readReportFile(path, &read), NoError);
        QCOMPARE(read.bands[1].elements.size(), size_t(written ? 2 : 1));
    }

    // The preview lays the report out over the catalogue as printing does.
    void previewShowsTheFirstPage()
    {
        ReportDesignerWindow* w = open(smallReport(), reportPath("PREVIEW.krp"));
        QTest::keyClick(w, Qt::Key_F5);
        QCOMPARE(w->tabs()->currentIndex(), 1);
        QVERIFY(w->previewPages());
        QCOMPARE(w->previewPages()->pageCount(), 1);
        QVERIFY(!w->previewImage()->pixmap().isNull());
        QCOMPARE(m_opener->usage(QStringLiteral("NETFILES")), 0); // the view is closed again
        // A report the layout refuses (headers that leave no room) is told to the user.
        ReportDesignDocument& doc = w->document();
        QVERIFY(doc.setBandHeight(0, 280));
        QVERIFY(!w->showPreview());
        QCOMPARE(m_asker->asked().size(), 1);
        QVERIFY(m_asker->asked()[0].message.text.contains(u"cannot be laid out"));
    }

    // The tools keep their places as steps are done and undone: Undo and
    // Redo keep their texts, the menu's items name the step.
    void toolsKeepTheirPlaces()
    {
        ReportDesignerWindow* w = open(smallReport(), reportPath("TOOLS.krp"));
        auto* tools = w->findChild<QToolBar*>();
        QVERIFY(tools);
        QAction* box = w->action(QStringLiteral("insertBox"));
        const QRect before = tools->widgetForAction(box)->geometry();
        QAction* undoTool = tools->findChild<QAction*>(QStringLiteral("undoTool"));
        QVERIFY(undoTool && !undoTool->isEnabled());
        w->scene()->setCurrentBand(0);
        w->action(QStringLiteral("insertText"))->trigger();
        QVERIFY(w->action(QStringLiteral("undo"))->text().size() > 5);
        QCOMPARE(undoTool->text(), QStringLiteral("Undo"));
        QVERIFY(undoTool->isEnabled());
        QTest::qWait(10);
        QCOMPARE(tools->widgetForAction(box)->geometry(), before);
        undoTool->trigger();
        QCOMPARE(w->document().undoStack().index(), 0);
    }

    // The tree of fields is made wider with its handle and opens as wide the
    // next time; every field's tip gives its whole name and caption.
    void fieldTreeKeepsItsWidth()
    {
        ReportDesignerWindow* w = open(smallReport(), reportPath("TREE.krp"));
        auto* splitter = w->findChild<QSplitter*>();
        QVERIFY(splitter);
        const int before = splitter->sizes().value(0);
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(60, 0));
        const int widened = splitter->sizes().value(0);
        QVERIFY2(widened > before + 30, qPrintable(QString::number(widened)));
        QCOMPARE(w->treeWidth(), widened);
        w->closeWindow();
        QTRY_VERIFY(!m_designer);

        w = open(smallReport(), reportPath("TREE.krp"));
        QTRY_COMPARE(w->findChild<QSplitter*>()->sizes().value(0), widened);
        const auto items = w->dictionaryTree()->findItems(QStringLiteral("NET:TITLE "),
                                                          Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        QVERIFY2(items.first()->toolTip(0).startsWith(QStringLiteral("NET:TITLE: ")) &&
                     items.first()->toolTip(0).size() > 12,
                 qPrintable(items.first()->toolTip(0)));
    }

    // Every action is in a menu, and every control the user reaches is named.
    void everythingReachableAndNamed()
    {
        ReportDesignerWindow* w = open(smallReport(), reportPath("ACCESS.krp"));
        auto* bar = w->findChild<QMenuBar*>();
        QVERIFY(bar);
        QSet<QAction*> inMenus;
        std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                inMenus.insert(a);
                if (a->menu())
                    collect(a->menu());
            }
        };
        for (QAction* top : bar->actions())
            collect(top->menu());
        // An ambiguous key does nothing at all: no two actions share one.
        QHash<QKeySequence, QString> keys;
        for (QAction* a : w->actions()) {
            QVERIFY2(inMenus.contains(a), qPrintable(a->objectName()));
            QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
            for (const QKeySequence& k : a->shortcuts()) {
                QVERIFY2(!keys.contains(k), qPrintable(k.toString() + u' ' + keys.value(k)));
                keys.insert(k, a->objectName());
            }
        }
        for (QWidget* c : w->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractSpinBox*>(c) ||
                                 qobject_cast<QComboBox*>(c) || qobject_cast<QCheckBox*>(c) ||
                                 qobject_cast<QAbstractItemView*>(c) ||
                                 qobject_cast<QGraphicsView*>(c) ||
                                 (qobject_cast<QLineEdit*>(c) &&
                                  !qobject_cast<QAbstractSpinBox*>(c->parentWidget()) &&
                                  !qobject_cast<QComboBox*>(c->parentWidget()));
            if (control && c->window() == w->window())
                QVERIFY2(!c->accessibleName().isEmpty(), c->metaObject()->className());
        }
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
