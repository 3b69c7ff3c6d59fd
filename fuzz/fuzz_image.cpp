// Any bytes as the image controls load them, every format told by its first
// bytes: a picture within the limits, or none.
#include "fuzz_image_init.h"
#include "fuzz_input.h"

#include "engine/image_loader.h"

using namespace koral;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageLimits limits;
    limits.maxPixels = 1 << 22;
    limits.maxSide = 4096;
    limits.keep = QSize(256, 256);
    const QImage image = ImageLoader::decode(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
    FUZZ_CHECK(image.isNull() || (image.width() <= 256 && image.height() <= 256),
               QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}
