#pragma once
// The files of the catalogue that the bookmark exchange touches, open for a
// test, with what the tests read back from them.
#include "catalog/bookmark_exchange.h"
#include "engine/clock.h"
#include "reference_fixture.h"

#include <optional>
#include <QTest>

namespace koral::test {

inline QString iso(qint32 day)
{
    return day ? clock::toQDate(day).toString(Qt::ISODate) : QString();
}

// The files of the catalogue that the exchange touches, open for the test.
struct BookmarkCatalogue
{
    ReferenceFiles& env;
    KeyedFile* items;
    KeyedFile* categories;
    KeyedFile* keyTerms;
    KeyedFile* pages;
    explicit BookmarkCatalogue(ReferenceFiles& e)
        : env(e), items(e.data->file(QStringLiteral("NETADDR"))),
          categories(e.data->file(QStringLiteral("WEBTYPES"))),
          keyTerms(e.data->file(QStringLiteral("KEYTERMS"))),
          pages(e.data->file(QStringLiteral("WEBPAGES")))
    {
        for (KeyedFile* f : {items, categories, keyTerms, pages})
            env.opener->open(*f);
    }
    ~BookmarkCatalogue()
    {
        for (KeyedFile* f : {items, categories, keyTerms, pages})
            env.opener->close(*f);
    }

    // Every item as "id|title|url|category|key term|UD1|description|entered|updated".
    QStringList itemRows() const
    {
        QStringList out;
        int rc = items->set(QStringLiteral("NET:NetAddrIDKey"));
        while (rc == NoError && (rc = items->next()) == NoError) {
            const RecordBuffer& b = items->buffer();
            QStringList r;
            for (const char* f : {"NET:NETADDR_ID", "NET:TITLE", "NET:URL", "NET:TYPE",
                                  "NET:KEYTERM", "NET:USERDEF01", "NET:SHORT_DESCRIPTION"})
                r << b.value(QString::fromLatin1(f)).toString();
            r << iso(b.value(QStringLiteral("NET:DATE_ENTERED")).toInt())
              << iso(b.value(QStringLiteral("NET:DATE_UPDATED")).toInt());
            out << r.join(u'|');
        }
        return out;
    }
    static QStringList names(KeyedFile* file, const char* key, const char* field)
    {
        QStringList out;
        int rc = file->set(QString::fromLatin1(key));
        while (rc == NoError && (rc = file->next()) == NoError)
            out << file->buffer().value(QString::fromLatin1(field)).toString();
        return out;
    }
    QStringList categoryNames() const { return names(categories, "WEB:TypeKEY", "WEB:TYPE"); }
    QStringList keyTermNames() const { return names(keyTerms, "KEY:KeytermKEY", "KEY:KEYTERM"); }

    void addItem(const QString& id, const QString& title, const QString& url,
                 const QString& type = {})
    {
        RecordBuffer& b = items->buffer();
        b.clear();
        b.setValue(QStringLiteral("NET:NETADDR_ID"), id);
        b.setValue(QStringLiteral("NET:TITLE"), title);
        b.setValue(QStringLiteral("NET:URL"), url);
        b.setValue(QStringLiteral("NET:TYPE"), type);
        b.setValue(QStringLiteral("NET:DATE_ENTERED"), clock::today()); // as the form does
        b.setValue(QStringLiteral("NET:DATE_UPDATED"), clock::today());
        QCOMPARE(items->add(), int(NoError));
    }

    // Imports the whole list at once; the summary, or nothing on an error.
    std::optional<BookmarkSummary> import(const bookmarks::BookmarkList& list,
                                          BookmarkDuplicates d = BookmarkDuplicates::Skip)
    {
        BookmarkImport work(*items, *categories, *keyTerms);
        if (work.load(list) || work.begin())
            return std::nullopt;
        work.setDuplicates(d);
        while (work.step(100)) {
        }
        if (work.error() || work.commit())
            return std::nullopt;
        return work.summary();
    }
};

} // namespace koral::test
