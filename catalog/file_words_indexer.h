#pragma once
// Keeps the words of the catalogue's files (see data/file_words.h) in step
// with them, in the background: the kept copies of pages under their items
// and web pages, the other downloaded files that are web pages, text or PDF
// under their own records. A file is read again only when it changed since
// its words were taken, and in a worker thread, so that no window waits; a
// file that cannot be read is left out with a note, and the others are read
// all the same.

#include "catalog/file_text.h"

#include <QObject>
#include <QStringList>

namespace koral {

class FileWordsIndexer : public QObject
{
    Q_OBJECT
public:
    static FileWordsIndexer& instance();
    // Where the words are kept: beside the kept copies.
    static QString wordsPath();

    // Reads the files whose words are missing or older than the file.
    void refresh();
    bool isRunning() const { return m_running; }
    // Why files were left out at the last refresh: "report.pdf: not a PDF ...".
    const QStringList& notes() const { return m_notes; }
    // The files read at the last refresh.
    int read() const { return m_read; }

    void setLimits(const FileTextLimits& limits) { m_limits = limits; }

signals:
    void finished();

private:
    FileWordsIndexer() = default;
    FileTextLimits m_limits;
    QStringList m_notes;
    int m_read = 0;
    bool m_running = false;
    bool m_again = false; // a refresh was asked for while one ran
};

} // namespace koral
