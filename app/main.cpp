// koral, the full edition. The process's current folder is the data folder.
#include "app/main_frame.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    koral::MainFrame frame;
    koral::watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}
