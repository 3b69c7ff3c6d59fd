// Pictures of the windows for the documentation: fills a temporary data
// folder with a small catalogue, opens the koral frame with the catalogue's
// procedures, starts one procedure, optionally presses a frame toolbar button
// and chooses a tab of the form that opens, and saves the frame as a PNG.
// With --data the catalogue is the one in DIR (made by generate_data), and
// --maximise shows the procedure's window maximised in the frame.
//
//   screenshot_windows OUT.png PROCEDURE [--button ID] [--form PROCEDURE --tab N]
//                      [--data DIR] [--maximise]
//
// Run offscreen: QT_QPA_PLATFORM=offscreen screenshot_windows docs/categories-browse.png
// BROWSEWEBTYPES

#include "app/main_frame.h"
#include "catalog/catalog_procedures.h"
#include "data/startup.h"
#include "data/storage_services.h"
#include "data_generator.h"
#include "engine/clock.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/widget_asker.h"
#include "engine/widgets/window_services.h"
#include "tools/popup_calendar.h"

#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace koral;

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int usage()
{
    std::fprintf(stderr, "usage: screenshot_windows OUT.png PROCEDURE [--button ID] "
                         "[--form PROCEDURE --tab N] [--data DIR] [--maximise]\n");
    return 2;
}

// Maximises the window in the frame and waits until its list has been
// refilled for the new size.
void maximise(ProcedureWindow* window)
{
    if (QMdiSubWindow* sub = window->subWindow())
        sub->showMaximized();
    wait(500);
}

} // namespace

int main(int argc, char** argv)
{
    if (!Startup::initialise(Edition::Full))
        return 1;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return usage();
    const QString out = QDir::current().absoluteFilePath(args[1]);
    const QString procedure = args[2];
    int button = 0;
    int tab = -1;
    QString form, data;
    bool maximised = false;
    for (int i = 3; i < args.size(); i += 2) {
        if (args[i] == u"--maximise") {
            maximised = true;
            --i;
        } else if (i + 1 >= args.size())
            return usage();
        else if (args[i] == u"--data")
            data = args[i + 1];
        else if (args[i] == u"--button")
            button = args[i + 1].toInt();
        else if (args[i] == u"--tab")
            tab = args[i + 1].toInt();
        else if (args[i] == u"--form")
            form = args[i + 1];
        else
            return usage();
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QDir::setCurrent(data.isEmpty() ? folder.path() : data);
    // A fixed moment, so that the pictures keep their dates.
    clock::setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    if (data.isEmpty()) {
        bench::GeneratorCounts counts;
        counts.categories = 12;
        counts.keyTerms = 20;
        counts.items = 300;
        counts.pagesPerItem = 1;
        counts.filesPerPage = 1;
        const bench::GeneratorResult r = bench::generateCatalogue(counts);
        if (r.error) {
            std::fprintf(stderr, "error %d: %s\n", r.error, qPrintable(r.errorText));
            return 1;
        }
    }

    WidgetAsker::install();
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    FormWindow::setDatePicker(
        [](QWidget* anchor, qint32 date) { return popupCalendar(anchor, date); });
    WindowServices services(Edition::Full);
    registerCatalogProcedures(services);
    MainFrame frame;
    frame.useWindowServices(services);
    frame.resize(1000, 720);
    frame.show();
    wait(300);

    ProcedureWindow* started = services.start(procedure);
    if (!started) {
        std::fprintf(stderr, "no procedure %s\n", qPrintable(procedure));
        return 1;
    }
    wait(500);
    if (maximised)
        maximise(started);
    if (button) {
        QAction* action = frame.browseAction(button);
        if (!action || !action->isEnabled()) {
            std::fprintf(stderr, "toolbar button %d is not enabled\n", button);
            return 1;
        }
        action->trigger();
        wait(500);
    }
    if (tab >= 0) {
        FormWindow* w = FormWindow::openWindowOf(form);
        if (!w || tab >= w->sheet()->count()) {
            std::fprintf(stderr, "no tab %d of %s\n", tab, qPrintable(form));
            return 1;
        }
        w->sheet()->setCurrentIndex(tab);
        wait(500);
    }
    if (!frame.grab().save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    // Close the windows before the storage services go.
    services.closeAll();
    wait(100);
    return 0;
}
