#pragma once
// The standard messages of the storage layer and of the list and form
// engines, declared once as a table (caption, text pieces, icon, buttons,
// default button, halt text), and the error snapshot that referential
// integrity takes before it rolls back, so that the message shown afterwards
// still names the first error.

#include "data/error_codes.h"
#include "data/message_presenter.h"

#include <functional>
#include <QString>
#include <vector>

namespace koral {

// A short text for a code, for errors that come without a text of their own.
QString errorCodeText(ErrorCode code);

enum class PieceKind
{
    Text,  // literal text
    Error, // the error text (snapshot if held, else the current error)
    Text1, // first text passed, clipped of trailing blanks
    Text2, // second text passed, clipped
    Text2Lower,
};

struct MessagePiece
{
    PieceKind kind;
    const char* text = nullptr; // for PieceKind::Text
};

// The standard messages, each named after what it tells the user (its value
// is the number the table has always given it).
enum class Message : int
{
    InvalidFile = 1,              // a file cannot be accessed; the program ends
    InvalidKey = 2,               // a file's keys are damaged: rebuild them? (No ends)
    KeyRebuildError = 3,          // the keys could not be rebuilt; the program ends
    FileCreationError = 4,        // a missing file could not be made; the program ends
    CreatedFileOpenError = 5,     // the file just made does not open; the program ends
    DeleteRestricted = 13,        // the record is referenced from another file
    RecordInsertError = 14,       // an add failed
    UpdateOperationError = 15,    // a change failed (or the record was changed elsewhere)
    RetryChange = 16,             // a change failed: save again?
    DeleteOperationError = 17,    // a delete failed
    RetryDelete = 18,             // a delete failed: try again?
    DuplicateKeyError = 24,       // the record would duplicate a unique key
    FileAccessError = 30,         // a file could not be opened
    ConfirmDelete = 32,           // delete the highlighted record?
    SaveChanges = 33,             // save the changes to this record?
    TransactionFramingError = 34, // a transaction could not begin
    RecordRetrievalError = 35,    // a record could not be read
    ViewOpenError = 36,           // a view's filter or range failed
    RecordAdded = 37,             // add another record?
    ChangedElsewhere = 38,        // another station changed the record first
};

struct StandardMessage
{
    Message id;
    const char* caption;
    std::vector<MessagePiece> pieces;
    // Used instead of pieces when there is no error, or the record was
    // changed by another station (UpdateOperationError).
    std::vector<MessagePiece> changedPieces;
    MessageIcon icon;
    int buttons;
    int defaultButton;
    const char* halt = nullptr;     // the program ends with this text after the box
    const char* haltOnNo = nullptr; // ... or only when the user answers No
};

class StandardMessages
{
public:
    explicit StandardMessages(MessagePresenter& presenter);

    static const std::vector<StandardMessage>& table();
    static const StandardMessage* find(Message id);

    MessagePresenter& presenter() { return m_presenter; }
    void setPresenter(MessagePresenter& presenter) { m_presenter = std::ref(presenter); }

    // The error snapshot. Taking one does not roll back by itself; the
    // integrity operations roll back their transaction together with it.
    void takeSnapshot(const ErrorState& error)
    {
        m_snapshot = error;
        m_hasSnapshot = true;
    }
    bool hasSnapshot() const { return m_hasSnapshot; }
    const ErrorState& snapshot() const { return m_snapshot; }
    void clearSnapshot();

    // The error text of a message: the snapshot when one is held, else the
    // current error; "text (code)", for a file-system error the driver's
    // text and code; at most 150 characters.
    QString errorText(const ErrorState& current) const;
    // The code the message judges by (snapshot first).
    ErrorCode effectiveCode(const ErrorState& current) const;

    // Builds the message without showing it.
    MessageRequest compose(Message id, const QString& t1 = {}, const QString& t2 = {},
                           const ErrorState& current = {}) const;

    // Shows the message and returns the button pressed. Messages that end
    // the program halt with their text instead of returning. The snapshot is
    // cleared after every message shown.
    int show(Message id, const QString& t1 = {}, const QString& t2 = {},
             const ErrorState& current = {});

    // Ends the program with text: runs the halt hooks (which close every open
    // file), presents the text, and, where the presenter returns, throws
    // ProgramHalt so that the stack unwinds.
    [[noreturn]] void halt(const QString& text);
    void addHaltHook(std::function<void()> hook) { m_haltHooks.push_back(std::move(hook)); }

private:
    std::reference_wrapper<MessagePresenter> m_presenter;
    ErrorState m_snapshot;
    bool m_hasSnapshot = false;
    std::vector<std::function<void()>> m_haltHooks;
};

} // namespace koral
