// Metafiles of any bytes: drawn within the size asked for, or not at all.
#include "fuzz_image_init.h"
#include "fuzz_input.h"

#include "engine/wmf_reader.h"

using namespace koral;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage image = WmfReader::read(bytes, QSize(128, 128));
    FUZZ_CHECK(image.isNull() || (image.width() <= 128 && image.height() <= 128),
               QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}
