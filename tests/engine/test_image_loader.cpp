// Pictures as the image controls read them, from files made here in every
// format the windows name, and from files that cannot be shown.

#include "engine/image_loader.h"
#include "engine/pcx_reader.h"
#include "engine/wmf_reader.h"
#include "image_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

using namespace koral;
using namespace koral::test;

namespace {

const QList<QRgb> Four = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(20, 40, 255)};

QByteArray written(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qWarning() << "cannot write" << format << writer.errorString();
    return out;
}

// The largest resident size the process has had, in megabytes.
qint64 peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The colour at the centre of each quarter of the picture.
QList<QRgb> quarterColours(const QImage& image)
{
    QList<QRgb> out;
    const int w = image.width(), h = image.height();
    for (QPoint p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                     QPoint(3 * w / 4, 3 * h / 4)})
        out << (image.pixel(p) | 0xff000000);
    return out;
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    // Every format shows the picture it holds: sizes and the colour of each
    // quarter as made.
    void formats_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("colours");
        const QImage four = quarters(37, 21, Four); // odd widths pad the lines
        const QList<QRgb> fourShown = quarterColours(four);
        const QList<QRgb> mono = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        const QImage two = quarters(19, 9, mono);
        QList<QRgb> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << qRgb(i * 16, 255 - i * 16, (i * 40) % 256);
        const QImage many = quarters(33, 17, sixteen);
        QImage rgb(41, 23, QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                rgb.setPixel(x, y, Four[(x * 2 / rgb.width() + 2 * (y * 2 / rgb.height())) % 4]);
        QImage wide(300, 3, QImage::Format_RGB32); // runs longer than a run can be
        wide.fill(qRgb(200, 100, 50));

        QTest::newRow("pcx 1-bit") << pcxFile(two, 1, 1) << two.size() << quarterColours(two);
        QTest::newRow("pcx 2-bit") << pcxFile(four, 2, 1) << four.size() << fourShown;
        QTest::newRow("pcx 4-bit") << pcxFile(four, 4, 1) << four.size() << fourShown;
        QTest::newRow("pcx 16 colours in planes")
            << pcxFile(many, 1, 4) << many.size() << quarterColours(many);
        QTest::newRow("pcx 8-bit") << pcxFile(many, 8, 1) << many.size() << quarterColours(many);
        QTest::newRow("pcx 8-bit plain")
            << pcxFile(many, 8, 1, false) << many.size() << quarterColours(many);
        QTest::newRow("pcx 24-bit") << pcxFile(rgb, 8, 3) << rgb.size() << quarterColours(rgb);
        QTest::newRow("pcx long runs")
            << pcxFile(wide, 8, 3) << wide.size() << QList<QRgb>(4, qRgb(200, 100, 50));
        QTest::newRow("gif") << gifFile(four) << four.size() << fourShown;
        QTest::newRow("bmp") << written(rgb, "bmp") << rgb.size() << quarterColours(rgb);
        QTest::newRow("ico") << written(rgb.convertToFormat(QImage::Format_ARGB32), "ico")
                             << rgb.size() << quarterColours(rgb);
        QTest::newRow("png") << written(rgb, "png") << rgb.size() << quarterColours(rgb);
    }
    void formats()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, colours);
        const QImage image = ImageLoader::decode(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        QCOMPARE(quarterColours(image), colours);
    }

    // JPEG is lossy: the colours come back close.
    void jpeg()
    {
        QImage rgb(64, 32, QImage::Format_RGB32);
        rgb.fill(qRgb(0, 0, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x)
                rgb.setPixel(x, y, qRgb(250, 250, 250));
        const QImage image = ImageLoader::decode(written(rgb, "jpeg"));
        QCOMPARE(image.size(), rgb.size());
        QVERIFY(qGray(image.pixel(8, 16)) < 30);
        QVERIFY(qGray(image.pixel(56, 16)) > 220);
    }

    // The metafile is drawn to fit, its proportions kept: red on the left,
    // white on the right.
    void metafile()
    {
        const QByteArray file = wmfFile(400, 200);
        QVERIFY(WmfReader::canRead(file));
        const QImage image = ImageLoader::decode(file);
        QVERIFY(!image.isNull());
        QVERIFY(qAbs(image.width() - 2 * image.height()) <= 2);
        const QRgb left = image.pixel(image.width() / 4, image.height() / 2);
        const QRgb right = image.pixel(3 * image.width() / 4, image.height() / 2);
        QVERIFY2(qRed(left) > 200 && qGreen(left) < 60 && qBlue(left) < 60,
                 qPrintable(QString::number(left, 16)));
        QVERIFY2(qGray(right) > 200, qPrintable(QString::number(right, 16)));
    }

    // A file from disk by name, the format told by its bytes whatever its
    // name says; a name with blanks around it (a record field) too.
    void fromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("really a pcx.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pcxFile(quarters(8, 8, Four), 8, 1));
        f.close();
        QCOMPARE(ImageLoader::load(QStringLiteral("  ") + path + QStringLiteral("   ")).size(),
                 QSize(8, 8));
        QVERIFY(ImageLoader::load(dir.filePath(QStringLiteral("missing.bmp"))).isNull());
        QVERIFY(ImageLoader::load(QString()).isNull());
        QVERIFY(ImageLoader::load(dir.path()).isNull()); // a folder
    }

    // What cannot be shown gives an empty picture, never a partial one.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QImage four = quarters(40, 30, Four);
        const QByteArray pcx = pcxFile(four, 8, 3);
        const QByteArray bmp = written(four.convertToFormat(QImage::Format_RGB32), "bmp");
        QByteArray badPlanes = pcx;
        badPlanes[65] = char(2);
        QByteArray inverted = pcx;
        inverted[8] = 0; // right edge left of the left one
        inverted[9] = 0;
        inverted[4] = 5;
        QByteArray shortLines = pcx;
        shortLines[66] = 1; // lines too short for the width
        shortLines[67] = 0;
        QByteArray noise(4000, 0);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) % 251);
        QByteArray badWmf = wmfFile();
        badWmf.truncate(22 + 18 + 10);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("noise") << noise;
        QTest::newRow("pcx header only") << pcx.left(128);
        QTest::newRow("pcx broken off") << pcx.left(pcx.size() / 2);
        QTest::newRow("pcx unknown planes") << badPlanes;
        QTest::newRow("pcx inverted edges") << inverted;
        QTest::newRow("pcx short lines") << shortLines;
        QTest::newRow("bmp header broken off") << bmp.left(20);
        QTest::newRow("gif broken off") << gifFile(four).left(30);
        QTest::newRow("wmf broken off") << badWmf;
        QTest::newRow("wmf header only") << wmfFile().left(22 + 18);
        // A bitmap in a metafile whose header declares no plane and a depth
        // of 6145 bits: the metafile library spun on it for good.
        QTest::newRow("wmf damaged bitmap") << QByteArray::fromBase64(
            "183GmgAAAAAAAJAByACgBQAAAADpUwEACQAAA0AAAAAAADwAAAAAAAUAAAALAgAAAAAFAAAADALIAJABKgAA"
            "AEMPIADMAAAAAgACAAAAAADIAMgAAADIACAAAAACAAAAAgAAAAABGAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAA"
            "AAD/AAD/AAAAAP8AAP8AAAAAAwAAAAAA");
        // One whose header says it uses 1.8 thousand million palette colours:
        // the library asked for 5 GB.
        QByteArray hugePalette = QByteArray::fromBase64(
            "183GmgAAAAAAAJAByACgBQAAAADpUwEACQAAA0AAAAAAADwAAAAAAAUAAAALAgAAAAAFAAAADALIAJABKgAA"
            "AEMPIADMAAAAAgACAAAAAADIAMgAAADIACgAAAACAAAAAgAAAAEAGAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAA"
            "AAD/AAD/AAAAAP8AAP8AAAAAAwAAAAAA");
        hugePalette[60 + 6 + 22 + 32] = char(0x00);
        hugePalette[60 + 6 + 22 + 33] = char(0x4f);
        hugePalette[60 + 6 + 22 + 34] = char(0x62);
        hugePalette[60 + 6 + 22 + 35] = char(0x6c);
        QTest::newRow("wmf bitmap of a huge palette") << hugePalette;
    }
    void unreadable()
    {
        QFETCH(QByteArray, file);
        QVERIFY(ImageLoader::decode(file).isNull());
    }

    // Files declaring huge pictures in small headers: empty, without the
    // memory they ask for.
    void hugeDeclared_data()
    {
        QTest::addColumn<QByteArray>("file");
        QByteArray pcx = pcxFile(quarters(8, 8, Four), 8, 3);
        pcx[8] = pcx[9] = pcx[10] = pcx[11] = char(0xff); // 65536 x 65536
        pcx[66] = pcx[67] = char(0xff);
        QByteArray bmp = written(quarters(8, 8, Four).convertToFormat(QImage::Format_RGB32), "bmp");
        qToLittleEndian<qint32>(30000, bmp.data() + 18);
        qToLittleEndian<qint32>(30000, bmp.data() + 22);
        QByteArray gif = gifFile(quarters(8, 8, Four));
        gif[6] = gif[7] = gif[8] = gif[9] = char(0xff);
        QTest::newRow("pcx") << pcx;
        QTest::newRow("bmp") << bmp;
        QTest::newRow("gif") << gif;
    }
    void hugeDeclared()
    {
        QFETCH(QByteArray, file);
        const qint64 before = peakMegabytes();
        QVERIFY(ImageLoader::decode(file).isNull());
        QVERIFY2(peakMegabytes() - before < 64,
                 qPrintable(QStringLiteral("%1 MB").arg(peakMegabytes() - before)));
    }

    // Within the limits a large picture is kept scaled down; beyond them
    // by width times height it is not read at all.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QImage image = quarters(300, 100, Four);
        QTest::newRow("pcx") << pcxFile(image, 8, 1);
        QTest::newRow("gif") << gifFile(image);
        QTest::newRow("bmp") << written(image.convertToFormat(QImage::Format_RGB32), "bmp");
        QTest::newRow("jpeg") << written(image.convertToFormat(QImage::Format_RGB32), "jpeg");
    }
    void limits()
    {
        QFETCH(QByteArray, file);
        ImageLimits small;
        small.keep = QSize(60, 60);
        QCOMPARE(ImageLoader::decode(file, small).size(), QSize(60, 20));
        small.maxPixels = 299 * 100;
        QVERIFY(ImageLoader::decode(file, small).isNull());
        small.maxPixels = 300 * 100;
        small.maxSide = 299;
        QVERIFY(ImageLoader::decode(file, small).isNull());
    }
};

QTEST_GUILESS_MAIN(TestImageLoader)
#include "test_image_loader.moc"
