#include "data/standard_messages.h"

#include "data/error_codes.h"

#include <algorithm>

namespace koral {

namespace {

constexpr int MaxErrorText = 150;

using K = PieceKind;

MessagePiece txt(const char* s)
{
    return {K::Text, s};
}
const MessagePiece err{K::Error};
const MessagePiece t1{K::Text1};
const MessagePiece t2{K::Text2};
const MessagePiece t2lower{K::Text2Lower};

constexpr auto Info = MessageIcon::Information;
constexpr auto Warn = MessageIcon::Warning;

std::vector<StandardMessage> buildTable()
{
    const int yesNoCancel = ButtonYes | ButtonNo | ButtonCancel;
    return {
        {Message::InvalidFile,
         "Invalid File",
         {txt("Error: ("), err, txt(") accessing "), t1,
          txt(".  Press OK to end this application.")},
         {},
         Info,
         ButtonOk,
         ButtonOk,
         "Invalid File!"},
        {Message::InvalidKey,
         "Invalid Key",
         {t1, txt(" key file is invalid.  Do you "), txt("want to rebuild the key?")},
         {},
         Warn,
         ButtonYes | ButtonNo,
         ButtonYes,
         nullptr,
         "Invalid Key!"},
        {Message::KeyRebuildError,
         "Key Rebuild Error",
         {txt("Error: ("), err, txt(") repairing key for "), t1,
          txt(".  Press OK to end this application.")},
         {},
         Info,
         ButtonOk,
         ButtonOk,
         "Error Rebuilding Key!"},
        {Message::FileCreationError,
         "File Creation Error",
         {txt("Error: ("), err, txt(") creating "), t1,
          txt(".  Press OK to end this application.")},
         {},
         Info,
         ButtonOk,
         ButtonOk,
         "File Creation Error!"},
        {Message::CreatedFileOpenError,
         "File Creation Error",
         {txt("Error: ("), err, txt(") opening created "), txt("file:"), t1,
          txt(".  Press OK to end this application.")},
         {},
         Info,
         ButtonOk,
         ButtonOk,
         "File Creation Error!"},
        {Message::DeleteRestricted,
         "Referential Integrity Delete Error",
         {txt("This record is referenced from the file "), t1,
          txt(".  This record cannot be deleted while"), txt(" these references exist.")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::RecordInsertError,
         "Record Insert Error",
         {txt("An error was experienced during the update of record.  Error: "), err, txt(".")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::UpdateOperationError,
         "Update Operation Error",
         {txt("An error ("), err, txt(") was experienced"),
          txt(" when attempting to update a record from the file.  Probable Cause: "), t1,
          txt(".")},
         {txt("This record was changed by another station.")},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::RetryChange,
         "Record Update Error",
         {txt("An error was experienced changing this record.  Do you want to try to save "
              "again?")},
         {},
         Info,
         yesNoCancel,
         ButtonCancel},
        {Message::DeleteOperationError,
         "Delete Operation Error",
         {txt("An error ("), err, txt(") was experienced"),
          txt(" when attempting to delete a record from the file "), t1, txt(".")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::RetryDelete,
         "Record Update Error",
         {txt("An error was experienced deleting this record.  Do you want to try to save "
              "again?")},
         {},
         Info,
         yesNoCancel,
         ButtonCancel},
        {Message::DuplicateKeyError,
         "Duplicate Key Error",
         {txt("Adding this record creates a duplicate entry for the key:"), t1},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::FileAccessError,
         "File Access Error",
         {txt("File ("), t1, txt(") could not be "), txt("opened.  Error: "), err, txt(".")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::ConfirmDelete,
         "Confirm Delete",
         {txt("You've selected to delete the highlighted record.  Press OK to confirm deletion "
              "of this record.")},
         {},
         Warn,
         ButtonOk | ButtonCancel,
         ButtonCancel},
        {Message::SaveChanges,
         "Update Cancelled",
         {txt("Do you want to save the changes to this record?")},
         {},
         Warn,
         yesNoCancel,
         ButtonNo},
        {Message::TransactionFramingError,
         "Transaction Framing Error",
         {txt("Error: ("), err, txt(") attempting to frame the "), t2lower, txt(" transaction on "),
          t1, txt(".  "), t2, txt(" transaction cancelled.")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::RecordRetrievalError,
         "Record Retrieval Error",
         {txt("Error: ("), err, txt(") attempting to access a "), txt("record from the "), t1,
          txt(" file.  Returning to "), txt("previous window.")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::ViewOpenError,
         "View Open Error",
         {txt("Error: ("), err, txt(") attempting to open the "),
          txt("current VIEW. Filter and Range Limits ignored.")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
        {Message::RecordAdded,
         "Record Added",
         {txt("This record has been added to the file. Do you want to add another record?")},
         {},
         MessageIcon::Question,
         ButtonYes | ButtonNo,
         ButtonYes},
        {Message::ChangedElsewhere,
         "Record Was Not Updated",
         {txt("This record was changed by another station. Those changes will now be "
              "displayed. Use the Ditto Button or Ctrl+' to recall your changes.")},
         {},
         Info,
         ButtonOk,
         ButtonOk},
    };
}

QString clipped(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString formatError(const ErrorState& e)
{
    if (e.code == FileSystemError) {
        const QString text = e.driverText.isEmpty() ? e.text : e.driverText;
        const int code = e.driverCode != 0 ? e.driverCode : codeNumber(e.code);
        return text + QStringLiteral(" (") + QString::number(code) + u')';
    }
    const QString text = e.text.isEmpty() ? errorCodeText(e.code) : e.text;
    return text + QStringLiteral(" (") + QString::number(codeNumber(e.code)) + u')';
}

} // namespace

QString errorCodeText(ErrorCode code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("No error");
    case FileNotFound:
        return QStringLiteral("File not found");
    case FileLocked:
        return QStringLiteral("File locked by another process");
    case RecordNotAvailable:
        return QStringLiteral("Record not available");
    case InvalidFile:
        return QStringLiteral("Not a valid data file");
    case DuplicateKey:
        return QStringLiteral("Duplicate key");
    case KeysMustBeRebuilt:
        return QStringLiteral("Keys must be rebuilt");
    case LayoutDiffers:
        return QStringLiteral("Record layout differs from the file");
    case AlreadyOpen:
        return QStringLiteral("File already open");
    case ChangedByOther:
        return QStringLiteral("Record changed by another station");
    case FileSystemError:
        return QStringLiteral("File system error");
    default:
        return QStringLiteral("Error");
    }
}

StandardMessages::StandardMessages(MessagePresenter& presenter) : m_presenter(presenter) {}

const std::vector<StandardMessage>& StandardMessages::table()
{
    static const std::vector<StandardMessage> messages = buildTable();
    return messages;
}

const StandardMessage* StandardMessages::find(Message id)
{
    const auto& t = table();
    auto it =
        std::find_if(t.begin(), t.end(), [id](const StandardMessage& m) { return m.id == id; });
    return it == t.end() ? nullptr : &*it;
}

void StandardMessages::clearSnapshot()
{
    m_snapshot = {};
    m_hasSnapshot = false;
}

ErrorCode StandardMessages::effectiveCode(const ErrorState& current) const
{
    return m_hasSnapshot ? m_snapshot.code : current.code;
}

QString StandardMessages::errorText(const ErrorState& current) const
{
    return formatError(m_hasSnapshot ? m_snapshot : current).left(MaxErrorText);
}

MessageRequest StandardMessages::compose(Message id, const QString& text1, const QString& text2,
                                         const ErrorState& current) const
{
    MessageRequest request;
    const StandardMessage* m = find(id);
    if (!m)
        return request;
    request.caption = QString::fromLatin1(m->caption);
    request.icon = m->icon;
    request.buttons = m->buttons;
    request.defaultButton = m->defaultButton;
    const ErrorCode code = effectiveCode(current);
    const bool changed = !m->changedPieces.empty() && (code == NoError || code == ChangedByOther);
    for (const MessagePiece& p : changed ? m->changedPieces : m->pieces) {
        switch (p.kind) {
        case K::Text:
            request.text += QString::fromLatin1(p.text);
            break;
        case K::Error:
            request.text += errorText(current);
            break;
        case K::Text1:
            request.text += clipped(text1);
            break;
        case K::Text2:
            request.text += clipped(text2);
            break;
        case K::Text2Lower:
            request.text += clipped(text2).toLower();
            break;
        }
    }
    return request;
}

int StandardMessages::show(Message id, const QString& text1, const QString& text2,
                           const ErrorState& current)
{
    const MessageRequest request = compose(id, text1, text2, current);
    const int answer = m_presenter.get().present(request);
    clearSnapshot();
    if (const StandardMessage* m = find(id)) {
        if (m->halt)
            halt(QString::fromLatin1(m->halt));
        if (m->haltOnNo && answer == ButtonNo)
            halt(QString::fromLatin1(m->haltOnNo));
    }
    return answer;
}

void StandardMessages::halt(const QString& text)
{
    for (auto& hook : m_haltHooks)
        hook();
    m_presenter.get().halt(text);
    throw ProgramHalt(text);
}

} // namespace koral
