#pragma once
// The words of the kept copies of pages and of downloaded files (HTML,
// plain text, PDF), kept for the search in a word index of their own beside
// the copies: for each searched file that has files (items and web pages for
// their kept copies, the downloaded files for theirs), the readable text of
// each record's file, where it was found ("Kept copy", "File report.pdf"),
// and a stamp of the file it was read from, so that a file is read again only
// when it changed. The index is made again from the files whenever it is
// lost: it holds nothing that is not in them.

#include "data/dictionary.h"

#include <memory>
#include <QHash>
#include <QString>

namespace koral {

class CatalogueIndex;

class FileWords
{
public:
    // Opens the index at path, made when missing.
    explicit FileWords(const QString& path);
    ~FileWords();
    FileWords(const FileWords&) = delete;
    FileWords& operator=(const FileWords&) = delete;

    bool isOpen() const;
    QString errorText() const { return m_errorText; }

    // The text of the record at row of the file label (its earlier text
    // replaced); false with errorText() on an error.
    bool put(const QString& label, qint64 row, const QString& place, const QString& text,
             const QString& stamp);
    bool remove(const QString& label, qint64 row);
    // The stamps of the file's records that have words, by row.
    QHash<qint64, QString> stamps(const QString& label);

    // The files whose records may have words, in the order of searchSources().
    static const QStringList& labels();

private:
    struct Db;
    std::unique_ptr<Db> m_db;
    QString m_errorText;
};

// The catalogue's index with the words of the index at wordsPath beside it:
// a record is found by the words of its files too, its hit saying where
// they were found. Without such an index, records as before.
std::unique_ptr<CatalogueIndex> withFileWords(std::unique_ptr<CatalogueIndex> records,
                                              const QString& wordsPath, Edition edition);

} // namespace koral
