// A picture of the report designer for the documentation: fills a temporary
// data folder with a small catalogue, opens the koral frame with the report
// writer on the reports folder (which gets the starting report) and changes
// the starting report's design, with one of its fields selected.
//
//   QT_QPA_PLATFORM=offscreen build/bench/screenshot_report_designer docs
//
// writes docs/report-designer.png.

#include "app/main_frame.h"
#include "catalog/catalog_procedures.h"
#include "command_line.h"
#include "data/startup.h"
#include "data/storage_services.h"
#include "engine/ask.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/window_services.h"
#include "event_wait.h"
#include "report/report_designer.h"
#include "report/report_designer_canvas.h"
#include "report/report_file.h"
#include "report/report_procedures.h"
#include "report/report_writer_window.h"
#include "report_pictures.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace koral;

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "screenshot_report_designer: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"screenshot_report_designer",
                                   "DOCS-FOLDER",
                                   "A picture of the report designer for the documentation.",
                                   {},
                                   {},
                                   1});
    if (!Startup::initialise(Edition::Full))
        return 1;
    QApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return fail("usage: screenshot_report_designer DOCS-FOLDER");
    const QDir docs(QDir::current().absoluteFilePath(app.arguments().at(1)));

    QTemporaryDir folder;
    if (const QString why = bench::prepareReportCatalogue(folder); !why.isEmpty())
        return fail(qPrintable(why));
    if (installStartingReport(QStringLiteral("REPORTS")) != NoError)
        return fail("cannot write the starting report");

    ScriptedAsker asker;
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    WindowServices services(Edition::Full);
    registerCatalogProcedures(services);
    registerReportProcedures(services);
    MainFrame frame;
    frame.useWindowServices(services);
    frame.resize(1280, 860);
    frame.show();
    bench::wait(300);

    auto* writer =
        qobject_cast<ReportWriterWindow*>(services.start(QStringLiteral("REPORTWRITER")));
    if (!writer)
        return fail("no report writer");
    bench::wait(500);
    frame.browseAction(NextRecordButton)->trigger(); // the starting report
    bench::wait(100);
    writer->changeDesign();
    ReportDesignerWindow* designer = nullptr;
    for (int waited = 0; !designer && waited < 10000; waited += 50) {
        bench::wait(50);
        for (ProcedureWindow* w : services.windows())
            if (auto* d = qobject_cast<ReportDesignerWindow*>(w))
                designer = d;
    }
    if (!designer)
        return fail("no designer");
    QWidget* window =
        designer->subWindow() ? static_cast<QWidget*>(designer->subWindow()) : designer;
    window->resize(1240, 780);
    bench::wait(300);
    designer->action(QStringLiteral("fitWidth"))->trigger();
    // A field of the detail band selected, its properties in the panel, and
    // the file it comes from open in the dictionary.
    ReportDesignDocument& doc = designer->document();
    for (int b = 0; b < doc.bandCount(); ++b) {
        if (doc.band(b).kind == ReportBandKind::Detail && !doc.band(b).elements.empty())
            designer->scene()->selectElements({{b, 0}});
    }
    const QList<ReportElementRef> selected = designer->scene()->selectedElements();
    if (const ReportElement* e = doc.element(selected.value(0))) {
        const auto items = designer->dictionaryTree()->findItems(
            e->field + u' ', Qt::MatchStartsWith | Qt::MatchRecursive);
        if (!items.isEmpty())
            designer->dictionaryTree()->setCurrentItem(items.first());
    }
    bench::wait(300);
    const QString out = docs.filePath(QStringLiteral("report-designer.png"));
    if (!window->grab().save(out, "PNG"))
        return fail("cannot write report-designer.png");
    std::printf("%s\n", qPrintable(out));
    designer->closeWindow();
    bench::wait(100);
    services.closeAll();
    bench::wait(100);
    return 0;
}
