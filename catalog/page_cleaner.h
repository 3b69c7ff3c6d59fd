#pragma once
// Turns a web page as it arrived into a kept copy that opens offline and can
// neither run code nor call out: the document is parsed as browsers parse it
// (an HTML5 parser), every script, event handler, frame, embedded object,
// form action, base and refresh is dropped, and the stylesheets, images and
// fonts it refers to are written into the copy as data: URLs from what was
// fetched for it. A reference to anything not fetched is dropped, so no
// remote address is left in an attribute, a srcset, a style attribute or a
// stylesheet; a strict Content-Security-Policy at the top of the copy is a
// second fence.
//
// The cleaner fetches nothing itself: it is given what was fetched so far and
// names what it met that was not, so that its caller fetches that and cleans
// again (a stylesheet brings its own images, fonts and imports).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace koral {

// A resource the page refers to, as fetched.
struct PageResource
{
    bool ok = false;  // false: asked for and not had (dropped from the copy)
    QByteArray bytes; // the body
    QByteArray type;  // the Content-Type as the server gave it
    QString finalUrl; // where its redirects ended (a stylesheet's base)
};

struct CleanedPage
{
    QByteArray html;    // the copy, UTF-8
    QString title;      // the document's title, simplified
    QString text;       // the readable text of the body, words separated by blanks
    QStringList wanted; // resources referred to that are not among those given
    int scripts = 0;    // scripts dropped
    // Scripts were dropped and the body has next to no text: the page shows
    // its content by script, and the copy says so at its top.
    bool needsScript = false;
};

struct PageCleanOptions
{
    int maxDepth = 256; // elements nested deeper are dropped with their content
};

// The Content-Security-Policy every copy carries.
QString keptCopyPolicy();

// Decodes a page's bytes to text: the charset of its Content-Type, else the
// one the document declares, else UTF-8.
QString decodePage(const QByteArray& bytes, const QByteArray& contentType);
// Whether bytes served as a page look like no text at all (NUL bytes or
// mostly control characters near the start).
bool looksBinary(const QByteArray& bytes);

// Cleans page (decoded text) found at base. resources maps absolute URLs
// (without fragment) to what was fetched for them.
CleanedPage cleanPage(const QString& page, const QUrl& base,
                      const QHash<QString, PageResource>& resources,
                      const PageCleanOptions& options = {});

// The readable text of a page, as cleanPage() gives it, without cleaning.
QString pageText(const QString& page);

} // namespace koral
