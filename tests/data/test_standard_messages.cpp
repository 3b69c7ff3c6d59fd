#include "data/catalogue_move.h"
#include "data/error_codes.h"
#include "data/integrity.h"
#include "data/standard_messages.h"

#include <QTest>
#include <type_traits>

using namespace koral;

// Each family of results is a type of its own: a file's error code, an
// integrity result, a message and a catalogue copy's result are never taken
// for one another, nor for a number, unless the code says so. Mixing them
// does not compile.
template <typename A, typename B>
concept Comparable = requires(const A& a, const B& b)
{
    a == b;
};
template <typename A, typename B>
constexpr bool apart = !std::is_convertible_v<A, B> && !std::is_convertible_v<B, A> &&
                       !Comparable<A, B> && !Comparable<B, A>;
static_assert(Comparable<ErrorCode, ErrorCode> && Comparable<Integrity::Result, Integrity::Result>);
static_assert(apart<ErrorCode, int>);
static_assert(apart<ErrorCode, Integrity::Result>);
static_assert(apart<ErrorCode, Message>);
static_assert(apart<Integrity::Result, int>);
static_assert(apart<Integrity::Result, Message>);
static_assert(apart<Message, int>);
static_assert(apart<CatalogueMove::Result, int>);
static_assert(apart<CatalogueMove::Result, Integrity::Result>);
// A copy's result holds a file's error code, but a stop is none of them.
static_assert(std::is_convertible_v<ErrorCode, CatalogueMove::Result>);
static_assert(!std::is_convertible_v<CatalogueMove::Result, ErrorCode>);
static_assert(!std::is_constructible_v<ErrorState, int>);

Q_DECLARE_METATYPE(koral::ErrorState)
Q_DECLARE_METATYPE(koral::Message)

namespace {
const ErrorState locked{FileLocked, QStringLiteral("File locked by another process")};
const ErrorState diskError{FileSystemError, QStringLiteral("I/O"), 10,
                           QStringLiteral("disk I/O error")};
const ErrorState changed{ChangedByOther, QStringLiteral("Record changed by another station")};
constexpr int Info = int(MessageIcon::Information);
constexpr int Warn = int(MessageIcon::Warning);
constexpr int Question = int(MessageIcon::Question);
} // namespace

class TestStandardMessages : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<QString>("t1");
        QTest::addColumn<QString>("t2");
        QTest::addColumn<ErrorState>("error");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");

        const int ync = ButtonYes | ButtonNo | ButtonCancel;
        const ErrorState missing{FileNotFound, QStringLiteral("File not found")};
        QTest::newRow("InvalidFile")
            << Message::InvalidFile << "NETADDR"
            << "" << missing << "Invalid File"
            << "Error: (File not found (2)) accessing NETADDR.  Press OK to end this "
               "application."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("InvalidKey")
            << Message::InvalidKey << "NETADDR   "
            << "" << ErrorState{} << "Invalid Key"
            << "NETADDR key file is invalid.  Do you want to rebuild the key?" << Warn
            << int(ButtonYes | ButtonNo) << int(ButtonYes);
        QTest::newRow("KeyRebuildError")
            << Message::KeyRebuildError << "NOTES"
            << "" << diskError << "Key Rebuild Error"
            << "Error: (disk I/O error (10)) repairing key for NOTES.  Press OK to "
               "end this application."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("FileCreationError")
            << Message::FileCreationError << "NOTES"
            << "" << locked << "File Creation Error"
            << "Error: (File locked by another process (32)) creating NOTES.  Press "
               "OK to end this application."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("CreatedFileOpenError")
            << Message::CreatedFileOpenError << "NOTES"
            << "" << locked << "File Creation Error"
            << "Error: (File locked by another process (32)) opening created "
               "file:NOTES.  Press OK to end this application."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("DeleteRestricted")
            << Message::DeleteRestricted << "NETADDR"
            << "" << ErrorState{} << "Referential Integrity Delete Error"
            << "This record is referenced from the file NETADDR.  This record "
               "cannot be deleted while these references exist."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("RecordInsertError")
            << Message::RecordInsertError << ""
            << "" << ErrorState{DuplicateKey, "Duplicate key"} << "Record Insert Error"
            << "An error was experienced during the update of record.  Error: "
               "Duplicate key (40)."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("UpdateOperationError error")
            << Message::UpdateOperationError << "NETFILES"
            << "" << ErrorState{DuplicateKey, "Duplicate key"} << "Update Operation Error"
            << "An error (Duplicate key (40)) was experienced when attempting "
               "to update a record from the file.  Probable Cause: NETFILES."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("UpdateOperationError changed elsewhere")
            << Message::UpdateOperationError << "NETFILES"
            << "" << changed << "Update Operation Error"
            << "This record was changed by another station." << Info << int(ButtonOk)
            << int(ButtonOk);
        QTest::newRow("UpdateOperationError no error")
            << Message::UpdateOperationError << "NETFILES"
            << "" << ErrorState{} << "Update Operation Error"
            << "This record was changed by another station." << Info << int(ButtonOk)
            << int(ButtonOk);
        QTest::newRow("RetryChange")
            << Message::RetryChange << ""
            << "" << ErrorState{} << "Record Update Error"
            << "An error was experienced changing this record.  Do you want to try "
               "to save again?"
            << Info << ync << int(ButtonCancel);
        QTest::newRow("DeleteOperationError")
            << Message::DeleteOperationError << "WEBPAGES"
            << "" << locked << "Delete Operation Error"
            << "An error (File locked by another process (32)) was experienced "
               "when attempting to delete a record from the file WEBPAGES."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("RetryDelete")
            << Message::RetryDelete << ""
            << "" << ErrorState{} << "Record Update Error"
            << "An error was experienced deleting this record.  Do you want to try "
               "to save again?"
            << Info << ync << int(ButtonCancel);
        QTest::newRow("DuplicateKeyError")
            << Message::DuplicateKeyError << "NET:NetAddrIDKey"
            << "" << ErrorState{} << "Duplicate Key Error"
            << "Adding this record creates a duplicate entry for the "
               "key:NET:NetAddrIDKey"
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("FileAccessError")
            << Message::FileAccessError << "NETADDR"
            << "" << diskError << "File Access Error"
            << "File (NETADDR) could not be opened.  Error: disk I/O error (10)." << Info
            << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("ConfirmDelete")
            << Message::ConfirmDelete << ""
            << "" << ErrorState{} << "Confirm Delete"
            << "You've selected to delete the highlighted record.  Press OK to "
               "confirm deletion of this record."
            << Warn << int(ButtonOk | ButtonCancel) << int(ButtonCancel);
        QTest::newRow("SaveChanges")
            << Message::SaveChanges << ""
            << "" << ErrorState{} << "Update Cancelled"
            << "Do you want to save the changes to this record?" << Warn << ync << int(ButtonNo);
        QTest::newRow("TransactionFramingError delete")
            << Message::TransactionFramingError << "NETADDR"
            << "Delete" << locked << "Transaction Framing Error"
            << "Error: (File locked by another process (32)) attempting to "
               "frame the delete transaction on NETADDR.  Delete "
               "transaction cancelled."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("TransactionFramingError update")
            << Message::TransactionFramingError << "WEBTYPES"
            << "Update" << locked << "Transaction Framing Error"
            << "Error: (File locked by another process (32)) attempting to "
               "frame the update transaction on WEBTYPES.  Update "
               "transaction cancelled."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("RecordRetrievalError")
            << Message::RecordRetrievalError << "EXTERN01"
            << "" << diskError << "Record Retrieval Error"
            << "Error: (disk I/O error (10)) attempting to access a record from "
               "the EXTERN01 file.  Returning to previous window."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("ViewOpenError")
            << Message::ViewOpenError << ""
            << "" << locked << "View Open Error"
            << "Error: (File locked by another process (32)) attempting to open "
               "the current VIEW. Filter and Range Limits ignored."
            << Info << int(ButtonOk) << int(ButtonOk);
        QTest::newRow("RecordAdded")
            << Message::RecordAdded << ""
            << "" << ErrorState{} << "Record Added"
            << "This record has been added to the file. Do you want to add "
               "another record?"
            << Question << int(ButtonYes | ButtonNo) << int(ButtonYes);
        QTest::newRow("ChangedElsewhere")
            << Message::ChangedElsewhere << ""
            << "" << changed << "Record Was Not Updated"
            << "This record was changed by another station. Those changes will "
               "now be displayed. Use the Ditto Button or Ctrl+' to recall your "
               "changes."
            << Info << int(ButtonOk) << int(ButtonOk);
    }

    void texts()
    {
        QFETCH(Message, message);
        QFETCH(QString, t1);
        QFETCH(QString, t2);
        QFETCH(ErrorState, error);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        const MessageRequest r = messages.compose(message, t1, t2, error);
        QCOMPARE(r.caption, caption);
        QCOMPARE(r.text, text);
        QCOMPARE(int(r.icon), icon);
        QCOMPARE(r.buttons, buttons);
        QCOMPARE(r.defaultButton, defaultButton);
        QVERIFY(r.buttons & r.defaultButton);
    }

    // The snapshot wins over the current error, is used once, and the next
    // message shows the current error again.
    void snapshotPreferredAndCleared()
    {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        messages.takeSnapshot(locked);
        messages.show(Message::DeleteOperationError, QStringLiteral("NETFILES"), {},
                      ErrorState{NoError, "No error"});
        QVERIFY(presenter.shown().last().text.contains(u"(File locked by another process (32))"));
        QVERIFY(!messages.hasSnapshot());
        messages.show(Message::DeleteOperationError, QStringLiteral("NETFILES"), {}, diskError);
        QVERIFY(presenter.shown().last().text.contains(u"(disk I/O error (10))"));

        // A message without an error piece clears the snapshot as well.
        messages.takeSnapshot(locked);
        messages.show(Message::DeleteRestricted, QStringLiteral("NETADDR"));
        QVERIFY(!messages.hasSnapshot());

        // A change by another station held in the snapshot selects the second
        // text of Message::UpdateOperationError.
        messages.takeSnapshot(changed);
        QCOMPARE(messages.compose(Message::UpdateOperationError, "NETADDR", {}, locked).text,
                 QStringLiteral("This record was changed by another station."));
    }

    void errorTextCutTo150()
    {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        const ErrorState longError{FileSystemError, {}, 11, QString(400, u'x')};
        QCOMPARE(messages.errorText(longError).size(), 150);
        QCOMPARE(messages.errorText(longError), QString(150, u'x'));
        QCOMPARE(messages.compose(Message::FileAccessError, "NETADDR", {}, longError).text,
                 QStringLiteral("File (NETADDR) could not be opened.  Error: ") +
                     QString(150, u'x') + u'.');
        // Without a text of its own the code's text is used.
        QCOMPARE(messages.errorText(ErrorState{FileNotFound}),
                 QStringLiteral("File not found (2)"));
    }

    void haltingMessages_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("halt");
        QTest::newRow("InvalidFile") << Message::InvalidFile << int(ButtonOk) << "Invalid File!";
        QTest::newRow("InvalidKey no") << Message::InvalidKey << int(ButtonNo) << "Invalid Key!";
        QTest::newRow("InvalidKey yes") << Message::InvalidKey << int(ButtonYes) << "";
        QTest::newRow("KeyRebuildError")
            << Message::KeyRebuildError << int(ButtonOk) << "Error Rebuilding Key!";
        QTest::newRow("FileCreationError")
            << Message::FileCreationError << int(ButtonOk) << "File Creation Error!";
        QTest::newRow("CreatedFileOpenError")
            << Message::CreatedFileOpenError << int(ButtonOk) << "File Creation Error!";
        QTest::newRow("FileAccessError returns") << Message::FileAccessError << int(ButtonOk) << "";
        QTest::newRow("RetryChange returns") << Message::RetryChange << int(ButtonNo) << "";
    }

    void haltingMessages()
    {
        QFETCH(Message, message);
        QFETCH(int, answer);
        QFETCH(QString, halt);
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        int hooks = 0;
        messages.addHaltHook([&] { ++hooks; });
        presenter.setNextAnswer(answer);
        if (halt.isEmpty()) {
            QCOMPARE(messages.show(message, QStringLiteral("NETADDR")), answer);
            QVERIFY(presenter.halts().isEmpty());
            QCOMPARE(hooks, 0);
        } else {
            QVERIFY_THROWS_EXCEPTION(ProgramHalt,
                                     messages.show(message, QStringLiteral("NETADDR")));
            QCOMPARE(presenter.halts(), QStringList{halt});
            QCOMPARE(hooks, 1);
        }
    }

    void unansweredGetsDefault()
    {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        QCOMPARE(messages.show(Message::SaveChanges), int(ButtonNo));
        QCOMPARE(messages.show(Message::ConfirmDelete), int(ButtonCancel));
    }
};

QTEST_GUILESS_MAIN(TestStandardMessages)
#include "test_standard_messages.moc"
