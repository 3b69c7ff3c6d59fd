#pragma once
// The bookmark file of the import benchmarks: 100,000 links in 1,000 folders
// of 100, every link with three tags, a description and both dates; and the
// empty files an import goes into.

#include "catalog/bookmark_exchange.h"
#include "data/dictionary.h"

#include <QByteArray>

namespace koral::bench {

constexpr int Links = 100'000;

inline QByteArray bookmarkFile()
{
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                     "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
    for (int f = 0; f < Links / 100; ++f) {
        out +=
            "<DT><H3 ADD_DATE=\"1600000000\">Folder " + QByteArray::number(f) + "</H3>\n<DL><p>\n";
        for (int i = 0; i < 100; ++i) {
            const QByteArray n = QByteArray::number(f * 100 + i);
            out += "<DT><A HREF=\"https://site" + n + ".example.com/page?x=1&amp;y=" + n +
                   "\" ADD_DATE=\"1650000000\" LAST_MODIFIED=\"1660000000\" TAGS=\"term" +
                   QByteArray::number(i % 50) + ",second,third\">Title of link " + n +
                   "</A>\n<DD>Description of link " + n + "\n";
        }
        out += "</DL><p>\n";
    }
    return out + "</DL><p>\n";
}

struct BookmarkFiles
{
    KeyedFile items{*Dictionary::file(QStringLiteral("NETADDR"))};
    KeyedFile categories{*Dictionary::file(QStringLiteral("WEBTYPES"))};
    KeyedFile keyTerms{*Dictionary::file(QStringLiteral("KEYTERMS"))};
    BookmarkFiles()
    {
        for (KeyedFile* f : {&items, &categories, &keyTerms}) {
            f->removeFile();
            if (f->create() || f->open())
                qFatal("cannot make %s", qPrintable(f->name()));
        }
    }
};

} // namespace koral::bench
