#include "engine/widgets/deferred_icon.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace koral;

class TestDeferredIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(icons); }

    // Drawn, it is the file's icon: each mode and state, as a pixmap and
    // painted into a rectangle, at the sizes the frame uses and above.
    void looksAsTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("size");
        for (const char* file : {":/icons/exit.svg", ":/icons/first_page.svg"})
            for (const auto& [name, mode] :
                 {std::pair{"normal", QIcon::Normal}, std::pair{"disabled", QIcon::Disabled},
                  std::pair{"active", QIcon::Active}, std::pair{"selected", QIcon::Selected}})
                for (const int size : {16, 32, 48})
                    QTest::addRow("%s %s %d", file, name, size)
                        << QString::fromLatin1(file) << int(mode) << size;
    }
    void looksAsTheFile()
    {
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(int, size);
        const auto m = QIcon::Mode(mode);
        const QIcon direct(file);
        const QIcon deferred = deferredIcon(file);
        QVERIFY(!deferred.isNull());
        const QImage expected = direct.pixmap(QSize(size, size), m).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(deferred.pixmap(QSize(size, size), m).toImage(), expected);
        QCOMPARE(deferred.actualSize(QSize(size, size), m),
                 direct.actualSize(QSize(size, size), m));

        // On a screen of twice the pixels, too.
        QCOMPARE(deferred.pixmap(QSize(size, size), 2.0, m).toImage(),
                 direct.pixmap(QSize(size, size), 2.0, m).toImage());
        for (const qreal ratio : {1.0, 2.0}) {
            auto painted = [&](const QIcon& icon) {
                QImage image(QSize(size + 8, size + 4) * ratio,
                             QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                icon.paint(&painter, QRect(2, 1, size + 4, size + 2), Qt::AlignCenter, m);
                return image;
            };
            QCOMPARE(painted(deferred), painted(direct));
        }
    }

    // A file that is not there makes an empty icon, as the file's own would.
    void missingFileIsNull()
    {
        const QIcon icon = deferredIcon(QStringLiteral(":/icons/no_such_icon.svg"));
        QVERIFY(icon.isNull());
        QVERIFY(icon.pixmap(QSize(16, 16)).isNull());
    }
};

QTEST_MAIN(TestDeferredIcon)
#include "test_deferred_icon.moc"
