#pragma once
// The codes that the keyed file services return; callers test them right
// after each call. A code is a type of its own: it is compared with the
// names below, never with a number, and it is a number only where the user
// reads it ("File locked by another process (32)").

#include <QMetaType>
#include <QString>
#include <utility>

namespace koral {

enum class ErrorCode : int
{
    NoError = 0,
    FileNotFound = 2,
    FileLocked = 32,         // locked by another process
    RecordNotAvailable = 33, // end of a sequence, or no match
    InvalidFile = 36,        // not a data file
    DuplicateKey = 40,
    KeysMustBeRebuilt = 46,
    LayoutDiffers = 47, // record layout differs from the file
    AlreadyOpen = 52,
    ChangedByOther = 89, // record changed by another station since it was watched
    FileSystemError = 90,
    ReportExpressionError = 801, // a report's sort or filter cannot be read or evaluated
};
using enum ErrorCode;

// The number of a code, as messages show it.
constexpr int codeNumber(ErrorCode code)
{
    return int(code);
}

// Open modes: low nibble access, high nibble sharing.
enum OpenMode : int
{
    ReadOnly = 0x00,
    WriteOnly = 0x01,
    ReadWrite = 0x02,
    DenyAll = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,
    SharedReadWrite = ReadWrite | DenyNone, // 42h, how files are opened
    ViewReadWrite = ReadWrite | DenyWrite,  // 22h, how list views open them
};

// An error as the file services report it. driverCode and driverText are the
// storage engine's own code and text, used for file-system errors.
struct ErrorState
{
    ErrorState() = default;
    ErrorState(ErrorCode c, QString t = {}, int dc = 0, QString dt = {})
        : code(c), text(std::move(t)), driverCode(dc), driverText(std::move(dt))
    {}
    ErrorCode code = NoError;
    QString text;
    int driverCode = 0;
    QString driverText;
    bool isEmpty() const { return code == NoError && text.isEmpty() && driverText.isEmpty(); }
};

} // namespace koral

Q_DECLARE_METATYPE(koral::ErrorCode)
