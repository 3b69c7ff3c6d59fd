// The anchor of the start-up benchmark: a plain main window, as big as the
// frame opens on a first start (most of the screen, centred), shown and
// painted once. With KORAL_MEASURE_STARTUP set it prints the same line as the
// programs once its first paint is over, and ends.
#include <cstdio>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

class FirstPaint final : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                if (qEnvironmentVariableIsSet("KORAL_MEASURE_STARTUP")) {
                    std::printf("startup-to-first-paint-ms 0\n");
                    std::fflush(stdout);
                }
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Anchor"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size(available.width() * 9 / 10, available.height() * 9 / 10);
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    }
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
