#pragma once
// The names a report reads: every field and memo of the four files of the
// Internet report (NETFILES, WEBPAGES, WEBTYPES, NETADDR) under its full name
// ("NET:TITLE"), bound to the record buffers so that each lookup gives the
// buffer's current value. Texts are strings of their declared length, memos
// strings of their maximum length, dates and other whole numbers 32-bit
// integers, the two amounts of a site decimals of 6 bytes with 4 places
// (numbers in expressions, as buffers give them). Access details (a secret
// field) read as AccessDetailsMask when they hold anything, blank when blank:
// a report never sees them.

#include "data/expression.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

class DataContext;
class RecordBuffer;
struct FileDecl;

inline constexpr const char* AccessDetailsMask = "********";

struct ReportBoundName
{
    enum class Type
    {
        String,  // size: characters
        Long,    // size: 4 bytes
        Decimal, // size: bytes; places after the point
    };

    QString name; // "NET:TITLE"
    Type type = Type::String;
    int size = 0;
    int places = 0;
    bool memo = false;
    bool secret = false;
    const FileDecl* file = nullptr;
    int index = -1; // into the file's fields or memos
};

class ReportBindings
{
public:
    // The files whose fields a report reads, in the order they are bound.
    static QStringList files();
    // Every bound name with its type and size, file by file, fields before memos.
    static const std::vector<ReportBoundName>& names();
    // A bound name, any letter case; nullptr for one the report does not bind.
    static const ReportBoundName* find(const QString& name);

    // The value a report sees of a bound name in buffer (the buffer of the
    // name's file).
    static QVariant value(const ReportBoundName& name, const RecordBuffer& buffer);

    // Gives the buffer of a file by its label; asked once per file when the
    // names are bound.
    using BufferOf = std::function<const RecordBuffer*(const QString& label)>;
    // The buffers of a data context's handles.
    static BufferOf buffersOf(DataContext& context);

    // Pushes a frame of every name onto bindings, each reading its buffer at
    // the time of the lookup; the frame is popped when this ends.
    ReportBindings(Bindings& bindings, BufferOf buffers);
    ~ReportBindings();
    ReportBindings(const ReportBindings&) = delete;
    ReportBindings& operator=(const ReportBindings&) = delete;

private:
    Bindings& m_bindings;
    int m_depth;
};

} // namespace koral
