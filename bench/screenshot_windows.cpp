// Pictures of the windows for the documentation: fills a temporary data
// folder with a small catalogue, opens the koral frame with the catalogue's
// procedures, starts one procedure, optionally presses a frame toolbar button
// and chooses a tab of the form that opens, and saves the frame as a PNG.
// With --data the catalogue is a copy of DIR (made by generate_data) instead;
// with --enlarge the form's window is made PERCENT of its opening size, and
// --maximise shows the procedure's window maximised in the frame; --expand-all
// expands every node of a tree; --type types TEXT where the focus is (the
// search's words); --guide presses F1 in the window in front last
// and saves the help window it opens instead of the frame.
//
//   screenshot_windows OUT.png PROCEDURE [--button ID] [--form PROCEDURE --tab N]
//                      [--data DIR] [--enlarge PERCENT] [--maximise] [--expand-all] [--picture]
//                      [--type TEXT] [--guide] [--dark]
//
// The enlarged form of the docs, on generated data:
//   build/bench/generate_data /tmp/cat --items 1000
//   QT_QPA_PLATFORM=offscreen build/bench/screenshot_windows docs/form-enlarged.png \
//       BROWSEKEYTERMS --button 2001 --form UPDATEKEYTERMS --tab 1 --data /tmp/cat --enlarge 150
//
// With --dark the frame shows a dark desktop palette.
//
// With --picture the first three files name a picture drawn into the data
// folder, so that the files list shows it.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen screenshot_windows docs/categories-browse.png
// BROWSEWEBTYPES

#include "app/koral_procedures.h"
#include "app/main_frame.h"
#include "command_line.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/startup.h"
#include "data/storage_services.h"
#include "data_generator.h"
#include "engine/clock.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/tree_window.h"
#include "engine/widgets/widget_asker.h"
#include "engine/widgets/window_services.h"
#include "event_wait.h"
#include "guide/guide_window.h"
#include "guide/user_guide.h"
#include "tools/popup_calendar.h"

#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace koral;

namespace {

using bench::wait;

// Draws a picture into the data folder and lets the first files of the
// catalogue name it, so that the files list shows an image.
bool giveFilesAPicture()
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 210, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(380, 80), 40, 40);
    p.setBrush(QColor(60, 120, 60));
    p.drawPolygon(QPolygon({QPoint(0, 320), QPoint(150, 150), QPoint(300, 320)}));
    p.setBrush(QColor(40, 90, 50));
    p.drawPolygon(QPolygon({QPoint(180, 320), QPoint(330, 190), QPoint(480, 320)}));
    p.end();
    const QString name = QDir::current().filePath(QStringLiteral("mountains.jpg"));
    if (!image.save(name, "JPG"))
        return false;
    KeyedFile files(*Dictionary::file(QStringLiteral("NETFILES")));
    if (files.open() != NoError || files.set(QStringLiteral("NET1:NetFileIDKey")) != NoError)
        return false;
    for (int n = 0; n < 3 && files.next() == NoError; ++n) {
        files.buffer().setValue(QStringLiteral("NET1:FILE_NAME"), name);
        if (files.put() != NoError)
            return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: screenshot_windows OUT.png PROCEDURE [--button ID] "
                         "[--form PROCEDURE --tab N] [--data DIR] [--enlarge PERCENT] [--maximise] "
                         "[--expand-all] [--picture] [--type TEXT] [--guide] [--dark]\n");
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

// Copies the data files of a generated catalogue into folder, so that the
// pictures never write to it.
bool copyCatalogue(const QString& from, const QString& folder)
{
    const QDir source(from);
    const QStringList names = source.entryList(QDir::Files);
    if (names.isEmpty())
        return false;
    for (const QString& name : names)
        if (!QFile::copy(source.filePath(name), QDir(folder).filePath(name)))
            return false;
    return true;
}

// Makes the child window of an open form percent of its opening size, as
// the user does by dragging its corner, at the top left of the frame's area;
// the frame grows as far as the enlarged form needs.
bool enlargeForm(MainFrame& frame, const QString& form, int percent)
{
    FormWindow* w = FormWindow::openWindowOf(form);
    if (!w || percent <= 0)
        return false;
    QWidget* child = w;
    while (child->parentWidget() && !qobject_cast<QMdiSubWindow*>(child) && !child->isWindow())
        child = child->parentWidget();
    const QSize size = child->size() * percent / 100;
    const QSize around = frame.size() - frame.mdiArea()->viewport()->size();
    frame.resize(frame.size().expandedTo(size + around));
    wait(200);
    child->setGeometry(QRect(QPoint(0, 0), size));
    wait(300);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"screenshot_windows",
         "OUT.png PROCEDURE [--button ID] [--form PROCEDURE --tab N] [--data DIR] [--enlarge "
         "PERCENT] [--maximise] [--expand-all] [--picture] [--type TEXT] [--guide] [--dark]",
         "A picture of one window of the koral frame over a generated catalogue, or of the "
         "guide that F1 opens in it.",
         {"--maximise", "--expand-all", "--picture", "--guide", "--dark"},
         {"--button", "--tab", "--form", "--data", "--enlarge", "--type"},
         2});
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
    int enlarge = 0;
    QString form;
    QString data;
    QString typed;
    bool maximised = false;
    bool expandAll = false;
    bool picture = false;
    bool guide = false;
    for (int i = 3; i < args.size(); i += 2) {
        if (args[i] == u"--maximise") {
            maximised = true;
            --i;
        } else if (args[i] == u"--expand-all") {
            expandAll = true;
            --i;
        } else if (args[i] == u"--picture") {
            picture = true;
            --i;
        } else if (args[i] == u"--dark") {
            // A dark desktop palette, as a desktop in dark mode gives it.
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
            dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
            dark.setColor(QPalette::Text, Qt::white);
            dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            dark.setColor(QPalette::ButtonText, Qt::white);
            dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
            dark.setColor(QPalette::HighlightedText, Qt::white);
            dark.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2a, 0x2a));
            dark.setColor(QPalette::ToolTipText, Qt::white);
            dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
            QApplication::setPalette(dark);
            --i;
        } else if (args[i] == u"--guide") {
            guide = true;
            --i;
        } else if (i + 1 >= args.size())
            return usage();
        else if (args[i] == u"--button")
            button = args[i + 1].toInt();
        else if (args[i] == u"--tab")
            tab = args[i + 1].toInt();
        else if (args[i] == u"--form")
            form = args[i + 1];
        else if (args[i] == u"--data")
            data = args[i + 1];
        else if (args[i] == u"--type")
            typed = args[i + 1];
        else if (args[i] == u"--enlarge")
            enlarge = args[i + 1].toInt();
        else
            return usage();
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QDir::setCurrent(folder.path());
    // A fixed moment, so that the pictures keep their dates.
    clock::setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    bench::GeneratorCounts counts;
    counts.categories = 12;
    counts.keyTerms = 20;
    counts.items = 300;
    counts.pagesPerItem = 1;
    counts.filesPerPage = 1;
    counts.emailCategories = 7;
    counts.mailApplications = 3;
    counts.addresses = 60;
    if (!data.isEmpty()) {
        if (!copyCatalogue(data, folder.path())) {
            std::fprintf(stderr, "no catalogue in %s\n", qPrintable(data));
            return 1;
        }
    } else if (const bench::GeneratorResult r = bench::generateCatalogue(counts);
               r.error != NoError) {
        std::fprintf(stderr, "error %d: %s\n", codeNumber(r.error), qPrintable(r.errorText));
        return 1;
    }

    if (picture && !giveFilesAPicture())
        return 1;

    WidgetAsker::install();
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    FormWindow::setDatePicker(
        [](QWidget* anchor, qint32 date) { return popupCalendar(anchor, date); });
    WindowServices services(Edition::Full);
    UserGuide::setFolder(QStringLiteral(KORAL_GUIDE_DIR));
    registerKoralProcedures(services);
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
    if (auto* tree = qobject_cast<TreeWindow*>(started); tree && expandAll) {
        tree->engine().expandAll();
        wait(300);
    }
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
    if (enlarge && !enlargeForm(frame, form, enlarge)) {
        std::fprintf(stderr, "no form %s to enlarge\n", qPrintable(form));
        return 1;
    }
    if (!typed.isEmpty()) {
        auto* entry = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!entry) {
            std::fprintf(stderr, "no entry to type into\n");
            return 1;
        }
        // As typed: the entry's edits, not a text set from outside.
        for (const QChar c : typed) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(entry, &key);
        }
        wait(1000);
    }
    QWidget* shown = &frame;
    if (guide) {
        // F1 where the focus is, as the user presses it.
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : started;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(at, &press);
        UserGuide* help = UserGuide::of(services);
        if (!help || !help->hasWindow()) {
            std::fprintf(stderr, "F1 opened no guide\n");
            return 1;
        }
        help->window().resize(1000, 640);
        wait(500);
        shown = &help->window();
    }
    if (!shown->grab().save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    // Close the windows before the storage services go.
    services.closeAll();
    wait(100);
    return 0;
}
