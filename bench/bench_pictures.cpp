// Drawing a metafile of each kind into a 400 x 300 box, beside ImageMagick's
// conversion of the same file to a picture of the same size (its own process,
// as a user would run it; the anchor when ImageMagick is installed). Each
// round checks both sides' whole picture: the same size, and the share of
// pixels where the two differ by more than 64 in any channel.
//   bench_pictures [ROUNDS] [FOLDER]   (defaults 5, /tmp/koral-bench-pictures)
// The pictures of the last round are left in FOLDER as NAME.ours.png and
// NAME.magick.png.

#include "command_line.h"
#include "engine/image_loader.h"
#include "image_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <vector>

using namespace koral;
using namespace koral::test;

namespace {

constexpr int Width = 800, Height = 600; // logical units, 1440 to the inch
const QSize Box(400, 300);

struct Kind
{
    const char* name;
    QByteArray file;
};

// A white ground over the whole frame first, so that a player that takes the
// drawing's own bounds for the frame finds the same frame.
WmfWriter grounded()
{
    WmfWriter w;
    w.pen(5, 0, 0).brush(0, qRgb(255, 255, 255)).rect(0, 0, Width, Height);
    return w;
}

QList<Kind> kinds()
{
    QList<Kind> out;
    {
        WmfWriter w = grounded();
        w.pen(0, 8, qRgb(0, 0, 0)).brush(0, qRgb(255, 0, 0)).rect(40, 40, 380, 280);
        w.brush(0, qRgb(0, 160, 0)).record(0x0418, {560, 760, 320, 420}); // ellipse
        w.brush(0, qRgb(20, 40, 255)).points(0x0324, {{60, 560}, {200, 330}, {340, 560}});
        w.pen(0, 4, qRgb(90, 0, 90)).points(0x0325, {{420, 60}, {560, 260}, {760, 60}});
        out << Kind{"shapes", w.file(Width, Height)};
    }
    {
        WmfWriter w = grounded();
        w.record(0x0201, WmfWriter::colour(qRgb(255, 255, 0)));
        w.pen(0, 0, qRgb(0, 0, 0));
        for (int h = 0; h < 6; ++h)
            w.brush(2, qRgb(0, 0, 160), h).rect(20 + 130 * h, 40, 140 + 130 * h, 560);
        w.pen(1, 0, qRgb(200, 0, 0)).points(0x0325, {{20, 580}, {780, 580}});
        out << Kind{"hatches and dashes", w.file(Width, Height)};
    }
    {
        WmfWriter w = grounded();
        w.font(-90, 0, "Arial").text(40, 40, "Caf\xe9 cr\xe8me");
        w.record(0x0209, WmfWriter::colour(qRgb(0, 0, 200)));
        w.font(-90, 2, "Symbol")
            .text(40, 220,
                  "a\xd7"
                  "b \xb9 g");
        w.record(0x012e, {6}); // centred
        w.font(-60, 0, "Times New Roman").text(400, 420, "Centred title");
        out << Kind{"texts", w.file(Width, Height)};
    }
    {
        // A stretched bitmap of 64 x 48 pixels in four colours.
        QByteArray dib;
        putDword(dib, 40);
        putDword(dib, 64);
        putDword(dib, 48);
        putWord(dib, 1);
        putWord(dib, 24);
        for (int i = 0; i < 6; ++i)
            putDword(dib, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb c = (x < 32) == (y < 24) ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
                dib.append(char(qBlue(c)));
                dib.append(char(qGreen(c)));
                dib.append(char(qRed(c)));
            }
        WmfWriter w = grounded();
        w.record(0x0f43, {0x0020, 0x00cc, 0, 48, 64, 0, 0, Height, Width, 0, 0}, dib);
        out << Kind{"bitmap", w.file(Width, Height)};
    }
    {
        WmfWriter w = grounded();
        w.pen(0, 0, qRgb(0, 0, 0));
        for (int i = 0; i < 10'000; ++i) {
            w.record(0x0214, {(i * 37) % Height, (i * 53) % Width});
            w.record(0x0213, {(i * 91) % Height, (i * 29) % Width});
        }
        out << Kind{"20,000 line records", w.file(Width, Height)};
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The share of pixels (in per cent) where the pictures differ by more than
// 64 in a channel; 100 when their sizes differ.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 100;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                 std::abs(qBlue(p) - qBlue(q)) > 64;
        }
    return 100.0 * double(n) / double(qint64(a.width()) * a.height());
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_pictures",
         "[ROUNDS] [FOLDER]",
         "Metafiles of each kind drawn into their box beside ImageMagick's conversion of the same "
         "file (defaults: 5 rounds, /tmp/koral-bench-pictures).",
         {},
         {},
         2});
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/koral-bench-pictures");
    QDir().mkpath(folder);
    const QString magick = QStandardPaths::findExecutable(QStringLiteral("convert"));
    std::printf("%-22s %10s %12s %8s %14s\n", "metafile", "ours ms", "ImageMagick", "ratio",
                "pixels apart");
    for (const Kind& kind : kinds()) {
        const QString path = folder + u'/' + QString::fromLatin1(kind.name).replace(u' ', u'_');
        QFile f(path + QStringLiteral(".wmf"));
        if (!f.open(QIODevice::WriteOnly) || f.write(kind.file) != kind.file.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        f.close();
        std::vector<double> ours, theirs;
        QImage mine, other;
        ImageLimits limits;
        limits.box = Box;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer clock;
            clock.start();
            mine = ImageLoader::load(f.fileName(), limits);
            ours.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (mine.size() != Box)
                qFatal("%s: our picture is %dx%d", kind.name, mine.width(), mine.height());
            if (magick.isEmpty())
                continue;
            clock.restart();
            QProcess convert;
            // At 720 dots an inch the picture of 800 units in 1440ths is 400 pixels wide.
            convert.start(magick, {QStringLiteral("-density"), QStringLiteral("720"), f.fileName(),
                                   QStringLiteral("-resize"),
                                   QStringLiteral("%1x%2!").arg(Box.width()).arg(Box.height()),
                                   QStringLiteral("png:-")});
            convert.waitForFinished(60'000);
            other = QImage::fromData(convert.readAllStandardOutput(), "png");
            theirs.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (other.isNull())
                qFatal("%s: ImageMagick gave no picture", kind.name);
        }
        mine.save(path + QStringLiteral(".ours.png"));
        if (magick.isEmpty()) {
            std::printf("%-22s %10.2f %12s\n", kind.name, median(ours), "not installed");
            continue;
        }
        other = other.convertToFormat(QImage::Format_RGB32);
        other.save(path + QStringLiteral(".magick.png"));
        const QImage flat = mine.convertToFormat(QImage::Format_RGB32);
        std::printf("%-22s %10.2f %12.2f %8.3f %13.1f%%\n", kind.name, median(ours), median(theirs),
                    median(ours) / median(theirs), differing(flat, other));
    }
    return 0;
}
