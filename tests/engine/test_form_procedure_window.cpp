// An update form run as a procedure through the window services, with a
// browse list embedded in one of its tabs: its window taken away while the
// form is open (the procedure window, its child window, the whole frame area).

#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/window_services.h"
#include "test_form_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

using namespace koral;
using namespace koral::test;

namespace {

class HostWindow final : public ProcedureWindow
{
public:
    using ProcedureWindow::ProcedureWindow;
};

// The categories form with a tab listing the items of the category.
FormDecl categoriesWithItems()
{
    FormDecl d = categoriesForm(QStringLiteral("UPDATEWITHITEMS"));
    FormListDecl items;
    items.procedure = QStringLiteral("BRW2");
    items.file = QStringLiteral("NETADDR");
    items.key = QStringLiteral("NET:TYPEKEY");
    items.filter = QStringLiteral("UPPER(NET:TYPE) = UPPER(BRW2::Sort1:Reset:WEB:TYPE)");
    items.resetName = QStringLiteral("BRW2::Sort1:Reset:WEB:TYPE");
    items.resetField = QStringLiteral("WEB:TYPE");
    items.rangeField = QStringLiteral("NET:TYPE");
    items.format = QStringLiteral("60L(2)|FM~ID~C@s10@");
    items.columns = {QStringLiteral("NET:NETADDR_ID")};
    d.lists.push_back(items);
    FormTabDecl tab;
    tab.text = QStringLiteral("&Items");
    tab.list = 0;
    d.tabs.push_back(tab);
    return d;
}

} // namespace

class TestFormProcedureWindow : public QObject
{
    Q_OBJECT

    FormFiles m_files;
    FormDecl m_decl = categoriesWithItems();

private slots:
    void init() { m_files.setUp({QStringLiteral("News")}); }
    void cleanup() { m_files.tearDown(); }

    void windowGoesWhileTheFormIsOpen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("procedure window") << QStringLiteral("procedure");
        QTest::newRow("child window") << QStringLiteral("child");
        QTest::newRow("frame") << QStringLiteral("frame");
    }
    void windowGoesWhileTheFormIsOpen()
    {
        QFETCH(QString, what);
        auto area = std::make_unique<QMdiArea>();
        area->resize(800, 600);
        area->show();
        WindowServices services(Edition::Full);
        services.setMdiArea(area.get());
        CountedOpen& opener = *m_files.opener;
        services.registerProcedure(QStringLiteral("HOST"),
                                   [](const ProcedureStart& s) { return new HostWindow(s); });
        services.registerProcedure(m_decl.procedure, [&](const ProcedureStart& s) {
            return new FormProcedureWindow(s, m_decl, opener);
        });
        const int typesOpen = opener.usage(QStringLiteral("WEBTYPES"));

        QPointer<ProcedureWindow> host = services.start(QStringLiteral("HOST"));
        QVERIFY(host);
        m_files.readType(QStringLiteral("News"));
        bool done = false;
        int response = 0;
        auto call = [](ProcedureWindow* host, QString procedure, bool* done,
                       int* response) -> QCoro::Task<> {
            *response = co_await host->call(procedure, GlobalCodes::ChangeRecord);
            *done = true;
        }(host, m_decl.procedure, &done, &response);

        QPointer<FormProcedureWindow> w;
        QTRY_VERIFY((w = qobject_cast<FormProcedureWindow*>(host->callee())) &&
                    w->form().engine().isOpen());
        QTRY_VERIFY(w->embeddedList(0) && w->embeddedList(0)->isOpen());
        QVERIFY(opener.usage(QStringLiteral("NETADDR")) > 0);

        if (what == u"procedure")
            delete w.data();
        else if (what == u"child")
            delete w->subWindow();
        else
            area.reset();
        QVERIFY(!w);
        if (what == u"frame") {
            // The caller went with the frame: its call never resumes.
            QVERIFY(!host);
        } else {
            QTRY_VERIFY(done);
            QCOMPARE(response, int(GlobalCodes::RequestCancelled));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!FormWindow::openWindowOf(m_decl.procedure));
        // Every file the form and its list opened is closed again.
        QCOMPARE(opener.usage(QStringLiteral("NETADDR")), 0);
        QCOMPARE(opener.usage(QStringLiteral("WEBTYPES")), typesOpen);
        if (host)
            delete host.data();
    }
};

QTEST_MAIN(TestFormProcedureWindow)
#include "test_form_procedure_window.moc"
