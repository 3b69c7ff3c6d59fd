#pragma once
// The address book's tests share the reference tables' set-up: a data folder
// of their own, scripted answers, and the window services with the catalogue's
// and the address book's procedures registered.

#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "email/email_procedures.h"
#include "engine/launcher.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace koral::test {

struct EmailFiles : ReferenceFiles
{
    void setUp()
    {
        ReferenceFiles::setUp(Edition::Full);
        registerEmailProcedures(*services, *opener);
    }

    // Presses a list's button and waits for the form it opens.
    FormWindow* formFrom(BrowseWindow* list, const char* button, const char* procedure)
    {
        list->button(QString::fromLatin1(button))->click();
        return openForm(procedure);
    }
};

// Records the programs started instead of starting them.
class RecordingRunner final : public ProgramRunner
{
public:
    RecordingRunner() { Launcher::setRunner(this); }
    ~RecordingRunner() override { Launcher::setRunner(nullptr); }
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& folder) override
    {
        started << (QStringList{program} + arguments).join(u'|') + QStringLiteral(" in ") + folder;
        return true;
    }
    QStringList started;
};

inline QComboBox* dropOf(FormWindow* form, int field)
{
    return qobject_cast<QComboBox*>(form->control(field));
}

// Types into a memo as the user does and leaves it with Tab.
inline void typeIntoMemo(QWidget* control, const QString& text)
{
    auto* t = qobject_cast<QPlainTextEdit*>(control);
    QVERIFY(t);
    t->setFocus();
    t->selectAll();
    QTest::keyClicks(t, text);
    QTest::keyClick(t, Qt::Key_Tab);
}

// The stored value of field in the record whose primary field equals id.
inline QString storedValue(DataContext& data, const char* label, const char* idField,
                           const QString& id, const char* field)
{
    KeyedFile* f = data.file(QString::fromLatin1(label));
    const bool wasOpen = f->isOpen();
    if (!wasOpen && f->open() != NoError)
        return QStringLiteral("<no file>");
    const QString value = getByPrimary(*f, idField, id) == NoError
                              ? f->buffer().value(QString::fromLatin1(field)).toString().trimmed()
                              : QStringLiteral("<none>");
    if (!wasOpen)
        f->close();
    return value;
}

} // namespace koral::test
