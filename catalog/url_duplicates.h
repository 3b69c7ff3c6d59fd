#pragma once
// URLs of the items and web pages compared as addresses: two records name
// the same address when their normalised URLs are equal. Saving an item or
// a page warns of another record with its URL; the duplicate list shows
// every group of such records.

#include "data/dictionary.h"

#include <QString>
#include <vector>

namespace koral {

class FormEngine;

// Scheme and host in lower case, the scheme's default port, a #fragment and
// a trailing slash dropped, blanks around it trimmed. Text that is no URL
// with a scheme and host is only trimmed (and loses a fragment and a
// trailing slash).
QString normalisedUrl(const QString& url);

// An item or a web page with a URL, as read from its file.
struct UrlRecord
{
    QString file; // "NETADDR" or "WEBPAGES"
    QString id;   // its ID
    QString title;
    QString url;      // as stored
    QString category; // the item's; for a page, the category of its item
    qint32 followUp = 0;
    qint64 row = 0;

    // "Item A1 (Title)", "Web Page P7 (Title)".
    QString describe() const;
    // The form that shows the record, its file's primary key, and a field of
    // its file by name without prefix ("FOLLOW_UP_DATE" -> "NET:FOLLOW_UP_DATE").
    QString form() const;
    QString primaryKey() const;
    QString field(const char* name) const;
    QString idField() const;
};

// Every item and page with a URL, read through handles of their own (a file
// that is not there has none).
std::vector<UrlRecord> urlRecords(Edition edition = Edition::Full);

// Groups of two or more records whose normalised URLs are equal, ordered by
// that URL; within a group items first, then by ID.
std::vector<std::vector<UrlRecord>> duplicateUrlGroups(std::vector<UrlRecord> records);

// The item and page forms' check before a write: names the other records
// whose URL is the form's, when the URL is new or changed; empty otherwise.
QString duplicateUrlWarning(FormEngine& form);

} // namespace koral
