// koral, the full edition. The process's current folder is the data folder.
#include "app/main_frame.h"

#include "catalog/catalog_procedures.h"
#include "data/startup.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/widget_asker.h"
#include "tools/popup_calendar.h"
#include "engine/widgets/window_services.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    // A runtime other than the one the program was built for ends it at once.
    if (!koral::Startup::initialise(koral::Edition::Full))
        return 0;
    QApplication app(argc, argv);
    // Questions go to real dialogs; tests answer them in advance instead.
    koral::WidgetAsker::install();
    // The forms' "Select date" buttons open the popup calendar.
    koral::FormWindow::setDatePicker(
        [](QWidget* anchor, qint32 date) { return koral::popupCalendar(anchor, date); });
    koral::WindowServices services(koral::Edition::Full);
    koral::MainFrame frame;
    koral::registerCatalogProcedures(services);
    frame.useWindowServices(services);
    koral::watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}
