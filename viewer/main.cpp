// krfloppy, the viewer edition. The process's current folder is the folder of
// the viewer set's data files.
#include "viewer/viewer_frame.h"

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
    if (!koral::Startup::initialise(koral::Edition::Viewer))
        return 0;
    QApplication app(argc, argv);
    // Questions go to real dialogs; tests answer them in advance instead.
    koral::WidgetAsker::install();
    koral::WindowServices services(koral::Edition::Viewer);
    koral::ViewerFrame frame;
    frame.useWindowServices(services);
    koral::watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}
