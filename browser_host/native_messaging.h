#pragma once
// The browsers' native messaging: each message a 4-byte length in the
// machine's own byte order, then that many bytes of JSON in UTF-8. The host
// takes one message of a bounded size at a time and answers each with one
// message; what it reads is checked field by field before anything is
// written.

#include <functional>
#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace koral::browser {

// The longest message the host reads, and the longest it writes (the
// browsers' own limit for an answer).
constexpr quint32 MaximumRequest = 64 * 1024;
constexpr quint32 MaximumAnswer = 1024 * 1024;

// One read from the browser's side: what came, or why nothing did.
struct Frame
{
    enum Status
    {
        Message,   // body holds a whole message
        End,       // the input ended between messages: the browser closed it
        Broken,    // the input ended inside the length or the message
        Oversized, // the length exceeds MaximumRequest (the body is not read)
    };
    Status status = End;
    QByteArray body;
    quint32 length = 0; // as the length said
};

// Reads up to size bytes into data; the count read, 0 at the end, -1 on error.
using ReadBytes = std::function<qint64(char* data, qint64 size)>;

// Reads one frame, never more than MaximumRequest bytes of it.
Frame readFrame(const ReadBytes& read);

// The message as a frame; empty when it exceeds MaximumAnswer.
QByteArray frame(const QJsonObject& message);

// What the extension asks.
struct Request
{
    enum Kind
    {
        Lists, // the categories and key terms of the catalogue
        Check, // the records that already have the URL
        Save,  // a new item
        Open,  // shows an item in the program
    };
    Kind kind = Lists;
    QString url;
    QString title;
    QString description;
    QString category;
    QString keyTerm;
    qint32 followUp = 0; // day number; 0 none
    bool important = false;
    bool saveAnyway = false; // saved although another record has the URL
    QString id;              // Open: the item
};

// Sizes the fields take, from the item file's declaration.
struct FieldSizes
{
    int id = 0;
    int title = 0;
    int url = 0;
    int description = 0;
    int category = 0;
    int keyTerm = 0;
};
FieldSizes itemFieldSizes();

// Reads a message's JSON into a request: every member known and of its type,
// every text within its field's size, the URL one the catalogue takes (a
// scheme, no line breaks, nothing before the scheme). The reason why not in
// *error (a sentence for the user), nothing then.
std::optional<Request> parseRequest(const QByteArray& body, QString* error);

// The answers.
QJsonObject errorAnswer(const QString& error);

} // namespace koral::browser
