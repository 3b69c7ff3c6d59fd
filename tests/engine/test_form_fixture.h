#pragma once
// What the form tests share: a categories form over the real WEBTYPES file,
// and a data folder of its own per test with scripted answers to every
// message.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "engine/clock.h"
#include "engine/form_engine.h"

#include <memory>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace koral::test {

inline FormDecl categoriesForm(const QString& procedure)
{
    FormDecl d;
    d.procedure = procedure;
    d.file = QStringLiteral("WEBTYPES");
    d.primaryKey = QStringLiteral("WEB:TypeKEY");
    d.title = QStringLiteral("Update Categories");
    d.addingText = QStringLiteral("Adding a Web Site Category");
    d.changingText = QStringLiteral("Changing a Web Site Category");
    d.titleField = QStringLiteral("WEB:TYPE");
    FormTabDecl general;
    general.text = QStringLiteral("&General");
    general.fields = {
        formEntry(QStringLiteral("&Category :"), QStringLiteral("WEB:TYPE"),
                  QStringLiteral("@s100")),
        formMemo(QStringLiteral("&Description :"), QStringLiteral("WEB:NOTE")),
        formCheck(QStringLiteral(" Category is important"), QStringLiteral("WEB:IMPORTANCE")),
        formDate(QStringLiteral("&Updated :"), QStringLiteral("WEB:DATE_UPDATED"), true)};
    d.tabs.push_back(general);
    d.primeToday = {QStringLiteral("WEB:DATE_ENTERED"), QStringLiteral("WEB:DATE_UPDATED")};
    return d;
}

constexpr int TypeField = 0, NoteField = 1, ImportanceField = 2, UpdatedField = 3;

// The data side of a form test: its folder, messages, counted open and
// context, with WEBTYPES held open as the calling browse holds it.
struct FormFiles
{
    QTemporaryDir dir;
    QString savedFolder;
    std::unique_ptr<ScriptedPresenter> presenter;
    std::unique_ptr<StandardMessages> messages;
    std::unique_ptr<CountedOpen> opener;
    std::unique_ptr<DataContext> context;
    KeyedFile* types = nullptr;

    void setUp(const QStringList& categories)
    {
        QVERIFY(dir.isValid());
        savedFolder = QDir::currentPath();
        const QString sub = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                         QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(sub);
        QDir::setCurrent(sub);
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(21, 5)));
        FormEngine::forgetAll();
        presenter = std::make_unique<ScriptedPresenter>();
        messages = std::make_unique<StandardMessages>(*presenter);
        opener = std::make_unique<CountedOpen>(*messages);
        context = std::make_unique<DataContext>(Edition::Full);
        types = context->file(QStringLiteral("WEBTYPES"));
        opener->open(*types);
        for (const QString& c : categories)
            addType(c);
    }
    void tearDown()
    {
        opener->close(*types);
        opener->closeAll();
        context.reset();
        clock::clearFixedNow();
        QDir::setCurrent(savedFolder);
    }

    void addType(const QString& type)
    {
        types->buffer().clear();
        types->buffer().setValue(QStringLiteral("WEB:TYPE"), type);
        QCOMPARE(types->add(), NoError);
    }
    // As the browse does before it calls the form for a change or delete:
    // the record read, watched, in the buffer.
    void readType(const QString& type)
    {
        types->buffer().clear();
        types->buffer().setValue(QStringLiteral("WEB:TYPE"), type);
        types->watch();
        QCOMPARE(types->get(QStringLiteral("WEB:TypeKEY")), NoError);
    }
    QStringList storedTypes()
    {
        QStringList out;
        KeyedFile f(types->decl());
        f.open();
        f.set(QStringLiteral("WEB:TypeKEY"));
        while (f.next() == NoError)
            out << f.buffer().value(QStringLiteral("WEB:TYPE")).toString();
        return out;
    }
    QStringList captions() const
    {
        QStringList out;
        for (const MessageRequest& r : presenter->shown())
            out << r.caption;
        return out;
    }
};

} // namespace koral::test
