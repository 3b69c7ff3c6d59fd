// koral, the full edition. The process's current folder is the data folder.
#include "app/main_frame.h"

#include "data/startup.h"
#include "engine/widgets/widget_asker.h"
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
    koral::WindowServices services(koral::Edition::Full);
    koral::MainFrame frame;
    frame.useWindowServices(services);
    koral::watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}
