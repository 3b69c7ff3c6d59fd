// koral, the full edition.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("\" Koral - Anywhere ! \""));
    frame.resize(760, 480);
    frame.show();
    return app.exec();
}
