#pragma once
// The numbered standard messages of the storage layer and of the list and form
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
QString errorCodeText(int code);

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

struct StandardMessage
{
    int number;
    const char* caption;
    std::vector<MessagePiece> pieces;
    // Used instead of pieces when the error is 0 or 89 (message 15).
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
    static const StandardMessage* find(int number);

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
    // current error; "text (code)", for 90 the driver's text and code; at
    // most 150 characters.
    QString errorText(const ErrorState& current) const;
    // The code the message judges by (snapshot first).
    int effectiveCode(const ErrorState& current) const;

    // Builds the message without showing it.
    MessageRequest compose(int number, const QString& t1 = {}, const QString& t2 = {},
                           const ErrorState& current = {}) const;

    // Shows message number and returns the button pressed. Messages that end
    // the program halt with their text instead of returning. The snapshot is
    // cleared after every message shown.
    int show(int number, const QString& t1 = {}, const QString& t2 = {},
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
