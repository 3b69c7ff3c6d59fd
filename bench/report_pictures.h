#pragma once
// What the pictures of the report windows start from: a temporary data folder
// made the current folder, holding a small generated catalogue, with the
// profile inside it and a fixed moment, so that the pictures keep their dates.

#include "data_generator.h"
#include "engine/clock.h"
#include "engine/profile.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace koral::bench {

// Empty when the folder is ready, else why not.
inline QString prepareReportCatalogue(const QTemporaryDir& folder)
{
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    QDir::setCurrent(folder.path());
    Profile::setApplicationPath(folder.filePath(QStringLiteral("profile.ini")));
    clock::setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    GeneratorCounts counts;
    counts.categories = 6;
    counts.keyTerms = 10;
    counts.items = 40;
    counts.pagesPerItem = 1;
    counts.filesPerPage = 1;
    if (const GeneratorResult r = generateCatalogue(counts); r.error != NoError)
        return r.errorText;
    return {};
}

} // namespace koral::bench
