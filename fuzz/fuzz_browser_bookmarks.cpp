// The browsers' own stores: any bytes read as a Chromium Bookmarks file, and
// as the rows of a places database (ids, parents and types taken from the
// bytes, so that loops, orphans, self-parents and deep chains all occur),
// end without a crash or a hang, every link once at most and no deeper than
// the folder limit.
#include "fuzz_input.h"

#include "catalog/browser_bookmarks.h"

#include <QSet>

using namespace koral;
using namespace koral::bookmarks;
using namespace koral::fuzz;

namespace {

void checkList(const BookmarkList& list, qsizetype rows)
{
    FUZZ_CHECK(rows < 0 || list.links.size() <= rows, QStringLiteral("more links than rows"));
    for (const Bookmark& b : list.links)
        FUZZ_CHECK(b.folders.size() <= MaximumFolderDepth, QStringLiteral("too deep"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    BookmarkList list;
    if (data[0] & 1) {
        if (parseChromium(bytes, list) == ParseStatus::Ok)
            checkList(list, -1);
        return 0;
    }
    // Six bytes a row: id, parent, type, a guid of the fixed folders (or
    // none), and a title and address picked from a few.
    static const char* const guids[] = {"root________", "menu________", "toolbar_____",
                                        "tags________", "unfiled_____", "mobile______"};
    QList<PlacesRow> rows;
    QSet<QString> linkGuids;
    for (qsizetype i = 0; i + 6 <= bytes.size(); i += 6) {
        const auto at = [&](qsizetype k) { return quint8(bytes[i + k]); };
        PlacesRow r;
        r.id = at(0);
        r.parent = at(1);
        r.type = at(2) % 4;
        r.guid = at(3) < 6 ? QString::fromLatin1(guids[at(3)]) : QStringLiteral("g%1").arg(i);
        r.title = QStringLiteral("t%1").arg(at(4) % 8);
        r.url = QStringLiteral("https://u%1.example/").arg(at(5) % 8);
        rows.append(r);
    }
    FUZZ_CHECK(placesTree(rows, list) == ParseStatus::Ok, QStringLiteral("rows refused"));
    checkList(list, rows.size());
    // The rows' own guids are unique: none may come out twice.
    for (const Bookmark& b : list.links) {
        if (!b.guid.startsWith(u'g'))
            continue;
        FUZZ_CHECK(!linkGuids.contains(b.guid), QStringLiteral("a row read twice"));
        linkGuids.insert(b.guid);
    }
    return 0;
}
