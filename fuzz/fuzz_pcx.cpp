// PCX pictures of any bytes: a picture comes back only as large as its header
// says, and every pixel of a paletted one names a colour of its palette.
#include "fuzz_image_init.h"
#include "fuzz_input.h"

#include "engine/pcx_reader.h"

using namespace koral;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage image = PcxReader::read(bytes, 1 << 22);
    if (image.isNull())
        return 0;
    PcxHeader header;
    FUZZ_CHECK(PcxReader::readHeader(bytes, header), QStringLiteral("read without a header"));
    FUZZ_CHECK(image.width() == header.width && image.height() == header.height,
               QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
    if (image.format() == QImage::Format_Indexed8)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                FUZZ_CHECK(image.pixelIndex(x, y) < image.colorCount(),
                           QStringLiteral("pixel %1,%2").arg(x).arg(y));
    return 0;
}
