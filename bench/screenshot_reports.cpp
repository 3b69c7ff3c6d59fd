// Pictures of the report windows for the documentation: fills a temporary
// data folder with a small catalogue, opens the koral frame with the report
// writer on the reports folder (which gets the starting report), prints the
// starting report through the preview and saves it as a PDF file, whose
// first page pdftoppm renders.
//
//   QT_QPA_PLATFORM=offscreen build/bench/screenshot_reports docs
//
// writes docs/report-writer.png, docs/report-preview.png and docs/report-first-page.png.

#include "app/main_frame.h"
#include "catalog/catalog_procedures.h"
#include "command_line.h"
#include "data/startup.h"
#include "data/storage_services.h"
#include "engine/ask.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/window_services.h"
#include "event_wait.h"
#include "report/report_file.h"
#include "report/report_preview.h"
#include "report/report_procedures.h"
#include "report/report_task.h"
#include "report/report_writer_window.h"
#include "report_pictures.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace koral;

namespace {

using bench::wait;

template <class Test> bool waitFor(Test test, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (test())
            return true;
        wait(50);
    }
    return test();
}

ProcedureWindow* windowOf(WindowServices& services, const char* procedure)
{
    for (ProcedureWindow* w : services.windows())
        if (w->procedure() == QLatin1String(procedure))
            return w;
    return nullptr;
}

int fail(const char* what)
{
    std::fprintf(stderr, "screenshot_reports: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"screenshot_reports",
         "DOCS-FOLDER",
         "Pictures of the report writer, the preview and a printed page for the documentation.",
         {},
         {},
         1});
    if (!Startup::initialise(Edition::Full))
        return 1;
    QApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return fail("usage: screenshot_reports DOCS-FOLDER");
    const QDir docs(QDir::current().absoluteFilePath(app.arguments().at(1)));

    QTemporaryDir folder;
    if (const QString why = bench::prepareReportCatalogue(folder); !why.isEmpty())
        return fail(qPrintable(why));
    // The starting report, and a copy of it in a folder, so that the tree shows one.
    ReportDefinition archived = startingReport();
    archived.name = QStringLiteral("Web sites by category (last year)");
    QDir().mkpath(QStringLiteral("REPORTS/ARCHIVE"));
    if (installStartingReport(QStringLiteral("REPORTS")) != NoError ||
        writeReportFile(QStringLiteral("REPORTS/ARCHIVE/sites25.krp"), archived) != NoError)
        return fail("cannot write the reports");

    // The questions are answered here: print with the preview, save the PDF there.
    ScriptedAsker asker;
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    WindowServices services(Edition::Full);
    registerCatalogProcedures(services);
    registerReportProcedures(services);
    MainFrame frame;
    frame.useWindowServices(services);
    frame.resize(1000, 720);
    frame.show();
    wait(300);

    auto* writer =
        qobject_cast<ReportWriterWindow*>(services.start(QStringLiteral("REPORTWRITER")));
    if (!writer)
        return fail("no report writer");
    wait(500);
    writer->expandAll();
    // The toolbar's Next report, down to the starting report in the last row.
    for (int row = 1; row < writer->manager().rowCount(); ++row) {
        frame.browseAction(NextRecordButton)->trigger();
        wait(100);
    }
    wait(300);
    if (!frame.grab().save(docs.filePath(QStringLiteral("report-writer.png")), "PNG"))
        return fail("cannot write report-writer.png");

    asker.setNextAnswer(ButtonYes);
    writer->print(); // the starting report, the last row
    ProcedureWindow* shown = nullptr;
    if (!waitFor([&] { return (shown = windowOf(services, "REPORTPREVIEW")) != nullptr; }))
        return fail("no preview");
    // Called from the task, the preview is a window of its own.
    auto* preview = qobject_cast<ReportPreviewWindow*>(shown);
    QWidget* window = preview->subWindow() ? static_cast<QWidget*>(preview->subWindow()) : preview;
    window->resize(1000, 720);
    wait(300);
    preview->setGrid(2, 1);
    wait(500);
    if (!window->grab().save(docs.filePath(QStringLiteral("report-preview.png")), "PNG"))
        return fail("cannot write report-preview.png");

    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    asker.setNextFile(pdf);
    preview->savePdf();
    if (!waitFor([&] { return QFileInfo(pdf).size() > 0; }))
        return fail("no PDF");
    preview->leave(false);
    waitFor([] { return !ReportTask::running(); });

    // The first page as the PDF holds it, drawn by pdftoppm.
    const QString stem = docs.filePath(QStringLiteral("report-first-page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("80"),
                  QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    if (!render.waitForFinished(30000) || render.exitCode() != 0)
        return fail("pdftoppm did not render the PDF");
    std::printf("%s\n%s\n%s.png\n", qPrintable(docs.filePath(QStringLiteral("report-writer.png"))),
                qPrintable(docs.filePath(QStringLiteral("report-preview.png"))), qPrintable(stem));
    services.closeAll();
    wait(100);
    return 0;
}
