#pragma once
// What the reference-table tests share: a data folder of their own, scripted
// answers to every message and question, and the window services with the
// catalogue's procedures registered over a counted open of the test's own.

#include "catalog/catalog_procedures.h"
#include "data/counted_open.h"
#include "data/field_cipher.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "engine/ask.h"
#include "engine/clock.h"
#include "engine/form_engine.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/window_services.h"

#include "engine/profile.h"
#include <functional>
#include <memory>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <QTemporaryDir>
#include <QTest>

namespace koral::test {

// Scripted answers, and a look at the screen as each message is shown.
class WatchingPresenter final : public ScriptedPresenter
{
public:
    std::function<void(const MessageRequest&)> onShow;
    int present(const MessageRequest& request) override
    {
        if (onShow)
            onShow(request);
        return ScriptedPresenter::present(request);
    }
};

// A window that calls forms as a list would.
class HostWindow final : public ProcedureWindow
{
public:
    using ProcedureWindow::ProcedureWindow;
};

struct ReferenceFiles
{
    QTemporaryDir dir;
    QString savedFolder;
    WatchingPresenter presenter;
    std::unique_ptr<StandardMessages> messages;
    std::unique_ptr<CountedOpen> opener;
    std::unique_ptr<WindowServices> services;
    std::unique_ptr<DataContext> data; // the test's own view of the files
    std::unique_ptr<ScriptedAsker> asker;
    QString savedProfile;

    void setUp(Edition edition = Edition::Full)
    {
        QVERIFY(dir.isValid());
        savedFolder = QDir::currentPath();
        // The user's profile, beside the data folder (programs agreed to are kept there).
        savedProfile = Profile::application().path();
        Profile::setApplicationPath(dir.filePath(QStringLiteral("profile.ini")));
        // Saving an item fetches its page only where a test asks for copies.
        Profile::application().setValue(QStringLiteral("Kept Pages"), QStringLiteral("KeepCopies"),
                                        QStringLiteral("0"));
        const QString sub = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                         QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(sub);
        QDir::setCurrent(sub);
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(21, 5)));
        // Starting or calling a procedure that is not there fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^No procedure answers to ")));
        // Access details are sealed with a key, as the program loads one at
        // start-up; a test of the locked state clears it itself.
        if (!FieldCipher::hasKey())
            FieldCipher::setKey(FieldCipher::newKey());
        FormEngine::forgetAll();
        GlobalCodes::clear();
        presenter.clear();
        presenter.onShow = {};
        asker = std::make_unique<ScriptedAsker>();
        messages = std::make_unique<StandardMessages>(presenter);
        opener = std::make_unique<CountedOpen>(*messages);
        services = std::make_unique<WindowServices>(edition);
        registerCatalogProcedures(*services, *opener);
        services->registerProcedure("HOST",
                                    [](const ProcedureStart& s) { return new HostWindow(s); });
        data = std::make_unique<DataContext>(edition);
    }
    void tearDown()
    {
        if (services)
            services->closeAll();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services.reset();
        data.reset();
        if (opener)
            opener->closeAll();
        opener.reset();
        asker.reset();
        clock::clearFixedNow();
        QDir::setCurrent(savedFolder);
        Profile::setApplicationPath(savedProfile);
    }

    template <class W> W* window(const char* procedure)
    {
        return qobject_cast<W*>(services->instance(QString::fromLatin1(procedure)));
    }
    BrowseWindow* list(const char* procedure) { return window<BrowseWindow>(procedure); }
    // Starts a list from the frame and waits for its first page.
    BrowseWindow* startList(const char* procedure, int expectedRows)
    {
        services->start(QString::fromLatin1(procedure));
        BrowseWindow* w = list(procedure);
        if (!w)
            return nullptr;
        const bool filled = QTest::qWaitFor([&] {
            return w->engine().isOpen() && w->engine().sortOrder() > 0 &&
                   int(w->engine().queue().size()) == expectedRows;
        });
        return filled ? w : nullptr;
    }
    // The form window open for procedure, once its form has opened.
    FormWindow* openForm(const char* procedure)
    {
        FormProcedureWindow* w = nullptr;
        const bool open = QTest::qWaitFor([&] {
            w = form(procedure);
            return w && w->form().engine().isOpen();
        });
        return open ? &w->form() : nullptr;
    }
    FormProcedureWindow* form(const char* procedure)
    {
        return window<FormProcedureWindow>(procedure);
    }
    QStringList captions() const
    {
        QStringList out;
        for (const MessageRequest& r : presenter.shown())
            out << r.caption;
        return out;
    }
};

// One data row per reference form, its procedure in the column "procedure".
inline void referenceFormRows()
{
    QTest::addColumn<QString>("procedure");
    for (const char* p :
         {"UPDATEWEBTYPES", "UPDATEBROWSERS", "UPDATEKEYTERMS", "UPDATENOTES", "UPDATEVIEWERS"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

// Column texts of a browse's visible page, one "a|b" per row.
inline QStringList rows(const BrowseEngine& e)
{
    QStringList out;
    for (const BrowseRow& r : e.queue()) {
        QStringList t;
        for (const QString& s : r.texts)
            t << s.trimmed();
        out << t.join(u'|');
    }
    return out;
}

inline QString highlighted(const BrowseEngine& e)
{
    const int row = e.currentRow();
    if (row < 1 || row > int(e.queue().size()))
        return {};
    return e.queue()[size_t(row - 1)].texts.value(0).trimmed();
}

// A field of the stored item of that identifier, trimmed; "(none)" when
// no such item is stored.
inline QString storedItem(DataContext& d, const char* field, const QString& id)
{
    KeyedFile* f = d.file(QStringLiteral("NETADDR"));
    f->open();
    f->buffer().clear();
    f->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), id);
    const QString v = f->get(QStringLiteral("NET:NetAddrIDKey")) == NoError
                          ? f->buffer().value(QString::fromLatin1(field)).toString().trimmed()
                          : QStringLiteral("(none)");
    f->close();
    return v;
}

// The form's control for a field, by the field's name.
inline QWidget* controlFor(FormWindow& form, const QString& field)
{
    for (int i = 0; i < form.engine().fieldCount(); ++i)
        if (form.engine().field(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return form.control(i);
    return nullptr;
}

// Types text into an entry as the user does and completes it with Tab
// (Enter would press the form's OK).
inline void typeInto(QWidget* control, const QString& text)
{
    auto* e = qobject_cast<QLineEdit*>(control);
    QVERIFY(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

} // namespace koral::test
