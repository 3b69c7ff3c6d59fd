// The text of a downloaded web page or text file: any bytes give, without a
// crash or a hang, text of single blanks within the limit, and a page's
// text holds nothing of its scripts and styles.
#include "fuzz_input.h"

#include "catalog/link_check/file_text_reader.h"

using namespace koral;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FileTextLimits limits;
    limits.maxChars = 4096;
    for (const char* kind : {"html", "text"}) {
        const FileText text = textOfBytesHere(bytes, QLatin1String(kind), limits);
        FUZZ_CHECK(text.text.size() <= limits.maxChars, QStringLiteral("over the limit"));
        FUZZ_CHECK(!text.text.contains(QLatin1String("  ")), QStringLiteral("double blank"));
        FUZZ_CHECK(text.error.isEmpty() || text.text.isEmpty(), QStringLiteral("error with text"));
    }
    // A script's words are no words of the page.
    const FileText page = textOfBytesHere(
        QByteArray("<script>") + bytes.left(64).replace('<', ' ') + "</script><p>shown</p>",
        QStringLiteral("html"), limits);
    FUZZ_CHECK(page.text.isEmpty() || page.text == u"shown", page.text.left(100));
    return 0;
}
