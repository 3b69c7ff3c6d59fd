// koral, the full edition. The process's current folder is the data folder.
#include "app/main_frame.h"

#include "data/startup.h"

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
    koral::MainFrame frame;
    koral::watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}
