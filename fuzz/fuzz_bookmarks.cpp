// The bookmark file reader: any bytes are tokenized and parsed without a
// crash, a hang or unbounded memory, and what was parsed, written out again,
// reads back as the same links.
#include "fuzz_input.h"

#include "catalog/bookmark_file.h"

using namespace koral;
using namespace koral::bookmarks;
using namespace koral::fuzz;

namespace {
bool plain(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Every token moves the tokenizer on.
    const QString text = decodeBytes(bytes);
    Tokenizer tokens(text);
    Token t;
    qsizetype last = -1;
    while (tokens.next(t)) {
        FUZZ_CHECK(tokens.position() > last, QStringLiteral("stuck at %1").arg(last));
        last = tokens.position();
    }
    FUZZ_CHECK(tokens.position() == text.size(), QStringLiteral("stopped early"));

    BookmarkList list;
    if (parse(bytes, list) != ParseStatus::Ok)
        return 0;
    for (const Bookmark& b : list.links)
        FUZZ_CHECK(b.folders.size() <= MaximumFolderDepth, QStringLiteral("too deep"));

    ExportFolder root;
    root.name = QStringLiteral("Bookmarks");
    for (const Bookmark& b : list.links)
        root.addLink({b.title, b.url, b.description, b.tags.join(u','), b.added, b.modified});
    BookmarkList back;
    FUZZ_CHECK(parse(write(root), back) == ParseStatus::Ok, QStringLiteral("written, not read"));
    FUZZ_CHECK(
        back.links.size() == list.links.size(),
        QStringLiteral("%1 links written, %2 read").arg(list.links.size()).arg(back.links.size()));
    for (qsizetype i = 0; i < list.links.size(); ++i) {
        const Bookmark& a = list.links[i];
        const Bookmark& b = back.links[i];
        if (plain(a.url))
            FUZZ_CHECK(a.url == b.url, a.url + QStringLiteral(" reads back as ") + b.url);
        if (plain(a.title))
            FUZZ_CHECK(a.title == b.title, a.title + QStringLiteral(" reads back as ") + b.title);
        FUZZ_CHECK(a.added == b.added, a.url);
    }
    return 0;
}
