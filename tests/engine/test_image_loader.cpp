// Pictures as the image controls read them, from files made here in every
// format the windows name, and from files that cannot be shown.

#include "engine/image_loader.h"
#include "engine/pcx_reader.h"
#include "engine/wmf_reader.h"
#include "image_fixtures.h"

#include <QBuffer>
#include <QElapsedTimer>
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

// How many pixels of the area are of the colour (exactly).
int countOf(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) | 0xff000000) == colour;
    return n;
}

// A JPEG of the picture, tagged with the orientation given.
QByteArray orientedJpeg(const QImage& image, int orientation)
{
    const QByteArray plain = written(image, "jpeg");
    QByteArray tiff("II*\0", 4);
    putDword(tiff, 8);
    putWord(tiff, 1);      // one entry
    putWord(tiff, 0x0112); // orientation
    putWord(tiff, 3);      // a short
    putDword(tiff, 1);
    putWord(tiff, orientation);
    putWord(tiff, 0);
    putDword(tiff, 0); // no further entries
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8));
    segment.append(char((exif.size() + 2) & 0xff));
    return plain.left(2) + segment + exif + plain.mid(2);
}

// One icon file holding the pictures given, each as Qt writes a single one.
QByteArray iconFile(const QList<QImage>& images)
{
    QByteArray entries, data;
    const int dataStart = 6 + 16 * int(images.size());
    for (const QImage& image : images) {
        const QByteArray one = written(image, "ico");
        QByteArray entry = one.mid(6, 16);
        qToLittleEndian<quint32>(quint32(dataStart + data.size()), entry.data() + 12);
        entries += entry;
        data += one.mid(int(qFromLittleEndian<quint32>(one.constData() + 18)));
    }
    QByteArray out;
    putWord(out, 0);
    putWord(out, 1);
    putWord(out, int(images.size()));
    return out + entries + data;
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
        QTest::newRow("pcx 32-bit with opacity")
            << pcxFile(rgb.convertToFormat(QImage::Format_ARGB32), 8, 4) << rgb.size()
            << quarterColours(rgb);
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

    // An icon of several sizes gives its largest, or the one nearest the box.
    void iconSizes()
    {
        QList<QImage> sizes;
        for (int side : {16, 48, 32}) {
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(qRgb(side, 0, 0));
            sizes << image;
        }
        const QByteArray file = iconFile(sizes);
        QCOMPARE(ImageLoader::decode(file).size(), QSize(48, 48));
        ImageLimits box;
        box.box = QSize(24, 24);
        QCOMPARE(ImageLoader::decode(file, box).size(), QSize(32, 32));
    }

    // Photos come out upright whatever way the camera was held; a bitmap of
    // the short header takes its 3-byte palette as written.
    void orientedPhotosAndShortHeaderBitmaps()
    {
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(qRgb(250, 0, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x)
                wide.setPixel(x, y, qRgb(0, 0, 250));
        // 6: turned a quarter right to be seen, the red half on top; 8: left.
        for (const auto& [orientation, redOnTop] : {std::pair{6, true}, std::pair{8, false}}) {
            const QImage image = ImageLoader::decode(orientedJpeg(wide, orientation));
            QCOMPARE(image.size(), QSize(20, 40));
            const QRgb top = image.pixel(10, 5), bottom = image.pixel(10, 35);
            QCOMPARE(qRed(top) > 200, redOnTop);
            QCOMPARE(qRed(bottom) > 200, !redOnTop);
        }

        QByteArray bmp("BM");
        const QByteArray palette("\0\0\0"
                                 "\0\0\xff"
                                 "\0\xff\0",
                                 9); // black, red, green
        const int pixelsAt = 14 + 12 + int(palette.size());
        putDword(bmp, quint32(pixelsAt + 8));
        putDword(bmp, 0);
        putDword(bmp, quint32(pixelsAt));
        putDword(bmp, 12); // the short header
        putWord(bmp, 4);
        putWord(bmp, 2);
        putWord(bmp, 1);
        putWord(bmp, 8);
        bmp += palette + QByteArray("\2\2\2\2"
                                    "\1\1\1\0",
                                    8); // bottom line first
        const QImage image = ImageLoader::decode(bmp);
        QCOMPARE(image.size(), QSize(4, 2));
        QCOMPARE(image.pixel(0, 0) | 0xff000000, qRgb(255, 0, 0));
        QCOMPARE(image.pixel(3, 0) | 0xff000000, qRgb(0, 0, 0));
        QCOMPARE(image.pixel(0, 1) | 0xff000000, qRgb(0, 255, 0));
    }

    // A PCX of four 8-bit planes, as written for a picture with
    // transparency: the colours, and the fourth plane as the opacity.
    void pcxWithOpacity()
    {
        QImage argb(30, 10, QImage::Format_ARGB32);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x)
                argb.setPixel(x, y, x < 15 ? qRgba(200, 20, 10, 255) : qRgba(10, 20, 200, 0));
        const QImage image = ImageLoader::decode(pcxFile(argb, 8, 4));
        QCOMPARE(image.size(), argb.size());
        QCOMPARE(image.pixel(3, 3), qRgba(200, 20, 10, 255));
        QCOMPARE(qAlpha(image.pixel(20, 3)), 0);
    }

    // What a metafile draws, each in a box of its own: texts in their
    // font's character set, hatches, dashes, exact colours, open lines.
    void metafileDrawing()
    {
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0),
                   white = qRgb(255, 255, 255);
        const QSize box(400, 200);
        const auto drawn = [&](const WmfWriter& w) {
            ImageLimits shown;
            shown.box = box;
            const QImage image = ImageLoader::decode(w.file(400, 200), shown);
            return image.convertToFormat(QImage::Format_RGB32);
        };
        const auto texted = [&](int charset, const QByteArray& face, const QByteArray& bytes) {
            WmfWriter w;
            w.font(-60, charset, face).text(20, 40, bytes);
            return drawn(w);
        };
        const QRect textArea(0, 0, 400, 200);
        // Text in the Western code page and in the Symbol font: drawn, and
        // the accented letter is not the plain one.
        const QImage accented = texted(0, "Arial", "caf\xe9");
        QVERIFY(countOf(accented, textArea, white) < 400 * 200);
        QVERIFY(accented != texted(0, "Arial", "cafe"));
        const QImage symbol = texted(2, "Symbol",
                                     "a\xd7"
                                     "b");
        QVERIFY(countOf(symbol, textArea, white) < 400 * 200);
        QVERIFY(symbol != texted(2, "Symbol", "ab"));
        QVERIFY(texted(255, "Terminal", "\xc9\xcd\xbb") != texted(255, "Terminal", "abc"));

        // A solid red brush is red; a hatch shows its colour and the
        // background's on the same area.
        WmfWriter fills;
        fills.pen(5, 0, 0).brush(0, red).rect(0, 0, 200, 200);
        fills.record(0x0201, WmfWriter::colour(blue)); // background colour
        fills.brush(2, black, 4).rect(200, 0, 400, 200);
        const QImage filled = drawn(fills);
        QCOMPARE(filled.size(), box);
        QCOMPARE(countOf(filled, QRect(20, 20, 160, 160), red), 160 * 160);
        const QRect hatch(220, 20, 160, 160);
        QVERIFY(countOf(filled, hatch, black) > 500);
        QVERIFY(countOf(filled, hatch, blue) > 500);

        // A brush of a bitmap: a 2 x 2 checker of red and blue, repeated.
        QByteArray dib;
        putDword(dib, 40);
        putDword(dib, 2);
        putDword(dib, 2);
        putWord(dib, 1);
        putWord(dib, 24);
        for (int i = 0; i < 6; ++i)
            putDword(dib, 0);
        dib += QByteArray("\0\0\xff"
                          "\xff\0\0"
                          "\0\0",
                          8); // red, blue, padding
        dib += QByteArray("\xff\0\0"
                          "\0\0\xff"
                          "\0\0",
                          8); // blue, red, padding
        WmfWriter patterned;
        patterned.pen(5, 0, 0).record(0x0142, {5, 0}, dib).select().rect(0, 0, 400, 200);
        const QImage checker = drawn(patterned);
        const QRect middle(100, 50, 200, 100);
        QVERIFY(countOf(checker, middle, red) > 5000);
        QVERIFY(countOf(checker, middle, blue) > 5000);

        // A dashed pen leaves gaps along its line, a solid one none; an
        // open line is never filled, a polygon of the same points is.
        WmfWriter lines;
        lines.brush(0, red);
        lines.pen(1, 1, black).points(0x0325, {{10, 50}, {390, 50}});
        lines.pen(0, 1, black).points(0x0325, {{10, 100}, {390, 100}});
        lines.points(0x0325, {{10, 190}, {100, 120}, {190, 190}});
        lines.points(0x0324, {{210, 190}, {300, 120}, {390, 190}});
        const QImage stroked = drawn(lines);
        const QRect dashed(20, 50, 360, 1), solid(20, 100, 360, 1);
        QVERIFY(countOf(stroked, dashed, white) > 60);
        QVERIFY(countOf(stroked, dashed, white) < 300);
        QCOMPARE(countOf(stroked, solid, white), 0);
        QCOMPARE(countOf(stroked, QRect(90, 170, 20, 10), white), 200);
        QCOMPARE(countOf(stroked, QRect(290, 170, 20, 10), red), 200);
    }

    // The picture is drawn at the size of the box it is shown in, its
    // proportions kept, never beyond the largest kept.
    void metafileAtTheBoxSize()
    {
        ImageLimits limits;
        limits.box = QSize(120, 120);
        QCOMPARE(ImageLoader::decode(wmfFile(400, 200), limits).size(), QSize(120, 60));
        limits.box = QSize(9000, 9000);
        QCOMPARE(ImageLoader::decode(wmfFile(400, 200), limits).size(), QSize(2048, 1024));
        QCOMPARE(ImageLoader::decode(wmfFile(400, 200)).size(), QSize(2048, 1024));
    }

    // A damaged metafile shows what could be drawn before the damage, and a
    // bitmap it cannot read is passed over without the memory it asks for.
    void damagedMetafilesShowWhatCouldBeDrawn_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("redLeft");
        QByteArray badWmf = wmfFile();
        QTest::newRow("wmf without its end") << badWmf.left(badWmf.size() - 6) << true;
        QTest::newRow("wmf record broken off") << badWmf.left(badWmf.size() - 12) << false;
        QTest::newRow("wmf header only") << wmfFile().left(22 + 18) << false;
        // A bitmap in a metafile whose header declares no plane and a depth
        // of 6145 bits: a reader once spun on it for good.
        QTest::newRow("wmf damaged bitmap")
            << QByteArray::fromBase64("183GmgAAAAAAAJAByACgBQAAAADpUwEACQAAA0AAAAAAADwAAAAAAAUAAAAL"
                                      "AgAAAAAFAAAADALIAJABKgAA"
                                      "AEMPIADMAAAAAgACAAAAAADIAMgAAADIACAAAAACAAAAAgAAAAABGAAAAAAA"
                                      "EAAAAAAAAAAAAAAAAAAAAAAA"
                                      "AAD/AAD/AAAAAP8AAP8AAAAAAwAAAAAA")
            << false;
        // One whose header says it uses 1.8 thousand million palette colours:
        // a reader once asked for 5 GB.
        QByteArray hugePalette = QByteArray::fromBase64(
            "183GmgAAAAAAAJAByACgBQAAAADpUwEACQAAA0AAAAAAADwAAAAAAAUAAAALAgAAAAAFAAAADALIAJABKgAA"
            "AEMPIADMAAAAAgACAAAAAADIAMgAAADIACgAAAACAAAAAgAAAAEAGAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAA"
            "AAD/AAD/AAAAAP8AAP8AAAAAAwAAAAAA");
        hugePalette[60 + 6 + 22 + 32] = char(0x00);
        hugePalette[60 + 6 + 22 + 33] = char(0x4f);
        hugePalette[60 + 6 + 22 + 34] = char(0x62);
        hugePalette[60 + 6 + 22 + 35] = char(0x6c);
        QTest::newRow("wmf bitmap of a huge palette") << hugePalette << false;
    }
    void damagedMetafilesShowWhatCouldBeDrawn()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, redLeft);
        const qint64 before = peakMegabytes();
        const QImage image = ImageLoader::decode(file);
        QVERIFY(!image.isNull());
        QVERIFY(peakMegabytes() - before < 64);
        const QRgb left = image.pixel(image.width() / 4, image.height() / 2) | 0xff000000;
        QCOMPARE(left == qRgb(255, 0, 0), redLeft);
    }

    // However many records a metafile holds, its play is bounded in records,
    // time and memory, and a stop raised by the caller ends it at once.
    void metafileWorkIsBounded()
    {
        for (const qint64 records : {100'000ll, 1'000'000ll, 4'000'000ll}) {
            WmfWriter w;
            w.brush(0, qRgb(255, 0, 0)).pen(0, 1, 0);
            QByteArray one;
            putDword(one, 7);
            putWord(one, 0x041b);
            for (int v : {60, 60, 10, 10})
                putWord(one, v);
            w.records += one.repeated(records - 4);
            const QByteArray file = w.file(200, 100);
            const WmfLimits limits;
            const qint64 before = peakMegabytes();
            QElapsedTimer clock;
            clock.start();
            WmfPlay play;
            const QImage image = WmfReader::read(file, QSize(400, 200), limits, &play);
            const qint64 took = clock.elapsed();
            QVERIFY(!image.isNull());
            QVERIFY2(play.records <= limits.maxRecords, qPrintable(QString::number(play.records)));
            QCOMPARE(play.cut, records > limits.maxRecords);
            // The play's own limit, with room for a loaded machine: an
            // unbounded play of these took minutes.
            QVERIFY2(took < limits.maxMilliseconds + 3000, qPrintable(QString::number(took)));
            QVERIFY2(peakMegabytes() - before < 32,
                     qPrintable(QStringLiteral("%1 MB").arg(peakMegabytes() - before)));
            std::atomic<bool> stop{true};
            WmfLimits stopped;
            stopped.stop = &stop;
            QVERIFY(!WmfReader::read(file, QSize(400, 200), stopped, &play).isNull());
            QVERIFY(play.cut);
            QVERIFY(play.records < 20);
        }
        // Polygons of four million points in one record: drawn from their
        // first points only, without the memory all of them would take.
        WmfWriter w;
        w.brush(0, qRgb(255, 0, 0));
        QList<int> words{64};
        for (int i = 0; i < 64; ++i)
            words << 62'500;
        for (int i = 0; i < 4'000'000; ++i)
            words << (i % 2 ? 150 : 10) << 10 + i % 80;
        w.record(0x0538, words);
        words.clear();
        const QByteArray file = w.file(200, 100);
        const qint64 before = peakMegabytes();
        QVERIFY(!WmfReader::read(file, QSize(400, 200)).isNull());
        QVERIFY2(peakMegabytes() - before < 48,
                 qPrintable(QStringLiteral("%1 MB").arg(peakMegabytes() - before)));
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
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("noise") << noise;
        QTest::newRow("pcx header only") << pcx.left(128);
        QTest::newRow("pcx broken off") << pcx.left(pcx.size() / 2);
        QTest::newRow("pcx unknown planes") << badPlanes;
        QTest::newRow("pcx inverted edges") << inverted;
        QTest::newRow("pcx short lines") << shortLines;
        QTest::newRow("bmp header broken off") << bmp.left(20);
        QTest::newRow("gif broken off") << gifFile(four).left(30);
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

QTEST_MAIN(TestImageLoader)
#include "test_image_loader.moc"
