// List format strings: any text parses, or is refused with a reason and the
// place of the fault; what parses describes columns a list can be built from.
#include "fuzz_input.h"

#include "engine/list_format.h"
#include "engine/picture.h"

using namespace koral;
using namespace koral::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const QString text = in.rest();
    const ListFormat f = ListFormatParser::parse(text);
    if (!f.ok) {
        FUZZ_CHECK(!f.error.isEmpty(), text);
        FUZZ_CHECK(f.errorAt >= 0 && f.errorAt <= text.size(),
                   text + QStringLiteral(" at ") + QString::number(f.errorAt));
        return 0;
    }
    FUZZ_CHECK(f.error.isEmpty(), text);
    qint64 width = 0;
    int locators = 0;
    int rowFields = 0;
    for (const ListColumn& c : f.columns) {
        FUZZ_CHECK(c.width >= 0, text);
        FUZZ_CHECK(c.firstField >= 1,
                   text + QStringLiteral(" first field ") + QString::number(c.firstField));
        FUZZ_CHECK(c.picture.isEmpty() || c.picture.startsWith(u'@'), c.picture);
        width += c.width;
        locators += c.locator ? 1 : 0;
        rowFields = std::max(rowFields, c.firstField + c.rowFields() - 1);
        Picture::describe(c.picture);
        Picture::format(c.picture, c.heading);
    }
    FUZZ_CHECK(f.totalWidth() == width, text);
    FUZZ_CHECK(f.rowFields() == rowFields, text);
    const int locator = f.locatorColumn();
    FUZZ_CHECK(locators == 0 ? locator == -1 : f.columns.at(locator).locator, text);
    return 0;
}
