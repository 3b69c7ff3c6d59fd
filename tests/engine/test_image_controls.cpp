// Image controls and masked entries where the user meets them: a form whose
// tabs show the picture its record names, a browse list with the picture of
// its highlighted row before it, a list in a form with the picture beside
// it, and an entry that keeps its text masked until asked.

#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/window_services.h"
#include "image_fixtures.h"
#include "test_form_fixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace koral;
using namespace koral::test;

namespace {

class HostWindow final : public ProcedureWindow
{
public:
    using ProcedureWindow::ProcedureWindow;
};

constexpr QRgb Red = 0xffff0000, Blue = 0xff0000ff;
constexpr int IdField = 0, NameField = 1, SmallImage = 2, PasswordField = 3, FullImage = 4;

void writeFile(const QString& name, const QByteArray& data)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Pictures in the data folder: a red PCX, a blue GIF, a file that is no
// picture at all.
void writePictures()
{
    QImage red(30, 10, QImage::Format_RGB32);
    red.fill(Red);
    writeFile(QStringLiteral("red.pcx"), pcxFile(red, 8, 3));
    writeFile(QStringLiteral("blue.gif"), gifFile(quarters(8, 16, {Blue})));
    writeFile(QStringLiteral("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 not really", 16));
}

// The colour in the middle of the picture shown; 0 for an empty control.
QRgb shown(const ImageView* view)
{
    if (!view || view->image().isNull())
        return 0;
    const QImage& i = view->image();
    return i.pixel(i.width() / 2, i.height() / 2) | 0xff000000;
}

FormDecl filesForm()
{
    FormDecl d;
    d.procedure = QStringLiteral("UPDATEPICTURES");
    d.file = QStringLiteral("NETFILES");
    d.primaryKey = QStringLiteral("NET1:NETFILEIDKEY");
    d.title = QStringLiteral("Pictures");
    d.addingText = QStringLiteral("Adding a File");
    d.changingText = QStringLiteral("Changing a File");
    d.titleField = QStringLiteral("NET1:FILE_NAME");
    FormTabDecl general{QStringLiteral("&General"), {}};
    general.fields = {
        formEntry(QStringLiteral("File &ID :"), QStringLiteral("NET1:NETFILE_ID"),
                  QStringLiteral("@s10")),
        formEntry(QStringLiteral("&File Name :"), QStringLiteral("NET1:FILE_NAME"),
                  QStringLiteral("@s200")),
        formImage({}, QStringLiteral("NET1:FILE_NAME"), 40),
        formPassword(QStringLiteral("&Password :"), QStringLiteral("NET1:VIEWER_PATH"),
                     QStringLiteral("@s30")),
    };
    general.fields[IdField].refreshesImages = true;
    FormTabDecl full{QStringLiteral("&Full size"), {}};
    full.fields = {formImage(QStringLiteral("Full size:"), QStringLiteral("NET1:FILE_NAME"))};
    d.tabs = {general, full};
    return d;
}

BrowseDecl filesList()
{
    BrowseDecl d;
    d.procedure = QStringLiteral("BROWSEPICTURES");
    d.title = QStringLiteral("Pictures");
    d.file = QStringLiteral("NETFILES");
    d.format = QStringLiteral("50L|M~ID~@s10@");
    d.columnFields = {QStringLiteral("NET1:NETFILE_ID")}; // the file name travels unshown
    d.sorts = {{QStringLiteral("By ID"), QStringLiteral("NET1:NETFILEIDKEY")}};
    d.imageField = QStringLiteral("NET1:FILE_NAME");
    d.hasSelect = false;
    return d;
}

} // namespace

class TestImageControls : public QObject
{
    Q_OBJECT

    FormFiles m_files;
    KeyedFile* m_netFiles = nullptr;
    FormDecl m_form = filesForm();

    void addFile(const QString& id, const QString& name, const QString& title = {})
    {
        m_netFiles->buffer().clear();
        m_netFiles->buffer().setValue(QStringLiteral("NET1:NETFILE_ID"), id);
        m_netFiles->buffer().setValue(QStringLiteral("NET1:FILE_NAME"), name);
        m_netFiles->buffer().setValue(QStringLiteral("NET1:TITLE"), title);
        QCOMPARE(m_netFiles->add(), NoError);
    }
    struct Running
    {
        bool done = false;
        QCoro::Task<> task;
    };
    std::unique_ptr<Running> start(int request)
    {
        auto r = std::make_unique<Running>();
        r->task = [](TestImageControls* self, Running* p, int request) -> QCoro::Task<> {
            FormWindowCaller caller(self->m_form, *self->m_files.context, *self->m_files.opener);
            co_await caller.callForm(request);
            p->done = true;
        }(this, r.get(), request);
        return r;
    }
    static FormWindow* window()
    {
        return FormWindow::openWindowOf(QStringLiteral("UPDATEPICTURES"));
    }
    static QLineEdit* entry(int field)
    {
        return qobject_cast<QLineEdit*>(window()->control(field));
    }
    static ImageView* image(int field)
    {
        return qobject_cast<ImageView*>(window()->control(field));
    }
    // Types into a field and leaves it with Tab, as the user completes it.
    static void complete(int field, const QString& text)
    {
        window()->focusField(field);
        entry(field)->selectAll();
        QTest::keyClicks(entry(field), text);
        QTest::keyClick(entry(field), Qt::Key_Tab);
    }
    static bool settled(const ImageView* v) { return v && !v->isLoading(); }

private slots:
    void init()
    {
        m_files.setUp({QStringLiteral("News")});
        writePictures();
        m_netFiles = m_files.context->file(QStringLiteral("NETFILES"));
        m_files.opener->open(*m_netFiles);
    }
    void cleanup()
    {
        QTRY_VERIFY(!window());
        m_files.opener->close(*m_netFiles);
        m_files.tearDown();
    }

    // The form's images show the file its record names when it opens, and
    // anew when the file id is completed and when the tab changes; a file
    // that is no picture, or none at all, shows an empty box and no message.
    void formShowsTheRecordsPicture()
    {
        m_netFiles->buffer().clear();
        m_netFiles->buffer().setValue(QStringLiteral("NET1:FILE_NAME"), QStringLiteral("red.pcx"));
        auto run = start(GlobalCodes::InsertRecord);
        QVERIFY(window());
        window()->activateWindow();
        QTRY_COMPARE(shown(image(SmallImage)), Red);
        QTRY_COMPARE(shown(image(FullImage)), Red);
        // Scaled to fit with its proportions kept: wider than high.
        QVERIFY(image(SmallImage)->image().width() > image(SmallImage)->image().height());

        complete(NameField, QStringLiteral("blue.gif"));
        complete(IdField, QStringLiteral("F1"));
        QTRY_COMPARE(shown(image(SmallImage)), Blue);

        for (const QString& name : {QStringLiteral("broken.jpg"), QStringLiteral("missing.bmp")}) {
            complete(NameField, name);
            window()->sheet()->setCurrentIndex(1);
            QTRY_VERIFY(settled(image(FullImage)) && image(FullImage)->fileName() == name);
            QCOMPARE(shown(image(FullImage)), QRgb(0));
            window()->sheet()->setCurrentIndex(0);
            QTRY_VERIFY(settled(image(SmallImage)) && image(SmallImage)->fileName() == name);
            QCOMPARE(shown(image(SmallImage)), QRgb(0));
        }
        QCOMPARE(m_files.captions(), QStringList());

        // Picking a file shows it at once.
        FormWindow::setFileChooser([](const QString&, const QString&, const QString&) {
            return std::optional<QString>(QStringLiteral("red.pcx"));
        });
        m_form.tabs[0].fields[NameField].fileButton = true;
        window()->engine().fileButtonPressed(NameField);
        FormWindow::setFileChooser({});
        QTRY_COMPARE(shown(image(SmallImage)), Red);

        m_files.presenter->setNextAnswer(ButtonNo);
        QTest::mouseClick(window()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
    }

    // The masked entry shows dots until its action reveals the text, and is
    // masked again for the next record; Ctrl+' recalls into it as into any
    // other entry.
    void maskedEntry()
    {
        m_netFiles->buffer().clear();
        auto run = start(GlobalCodes::InsertRecord);
        QVERIFY(window());
        window()->activateWindow();
        QLineEdit* password = entry(PasswordField);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QAction* reveal = window()->revealAction(PasswordField);
        QVERIFY(reveal);
        QVERIFY(!window()->revealAction(NameField));
        QToolButton* button = nullptr;
        for (QToolButton* b : password->findChildren<QToolButton*>())
            if (b->defaultAction() == reveal)
                button = b;
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("Show the text"));

        complete(IdField, QStringLiteral("F1"));
        complete(PasswordField, QStringLiteral("secret"));
        QCOMPARE(password->displayText() == QStringLiteral("secret"), false);
        reveal->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(password->displayText(), QStringLiteral("secret"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Hide the text"));

        // Saved, and another record in the same window: masked again.
        m_files.presenter->setNextAnswer(ButtonYes);
        QTest::mouseClick(window()->okButton(), Qt::LeftButton);
        QTRY_COMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!reveal->isChecked());
        QCOMPARE(password->text(), QString());
        window()->focusField(PasswordField);
        QTest::keyClick(password, Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(password->text(), QStringLiteral("secret"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        m_files.presenter->setNextAnswer(ButtonNo);
        QTest::mouseClick(window()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
    }

    // A browse list with an image before it: the picture of the highlighted
    // row follows every move, an empty box for a row naming no picture.
    void browseShowsTheHighlightedRowsPicture()
    {
        addFile(QStringLiteral("F1"), QStringLiteral("red.pcx"));
        addFile(QStringLiteral("F2"), QStringLiteral("blue.gif"));
        addFile(QStringLiteral("F3"), QStringLiteral("broken.jpg"));
        addFile(QStringLiteral("F4"), QString());
        {
            const BrowseDecl decl = filesList();
            BrowseWindow w(
                ProcedureStart{nullptr, decl.procedure, WindowContext::create(Edition::Full), 0},
                decl, *m_files.opener);
            w.resize(500, 300);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(w.list()->rowCount() >= 4);
            QVERIFY(w.image());
            QVERIFY(w.image()->geometry().right() < w.list()->geometry().left());
            QTRY_COMPARE(shown(w.image()), Red);
            const QList<QRgb> expected = {Blue, 0, 0};
            for (QRgb colour : expected) {
                QTest::keyClick(w.list()->table(), Qt::Key_Down);
                QTRY_VERIFY(settled(w.image()) &&
                            w.image()->fileName() == w.engine().imageFile()); // the row's own file
                QCOMPARE(shown(w.image()), colour);
            }
            QTest::keyClick(w.list()->table(), Qt::Key_Home);
            QTRY_COMPARE(shown(w.image()), Red);
        }
    }

    // A list in a form's tab, its picture beside it, following the row.
    // A metafile is drawn at the size of its box; one too heavy to finish
    // soon stops when its control goes, so that nothing waits for it.
    void metafileFitsItsBoxAndStopsWithIt()
    {
        writeFile(QStringLiteral("small.wmf"), wmfFile(400, 200));
        WmfWriter heavy;
        heavy.brush(0, Red).pen(0, 1, 0);
        for (int i = 0; i < 200'000; ++i)
            heavy.rect(0, 0, 400, 200);
        writeFile(QStringLiteral("heavy.wmf"), heavy.file(400, 200));
        QWidget window;
        auto* view = new ImageView(&window);
        view->setGeometry(0, 0, 604, 604);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy loaded(view, &ImageView::loaded);
        view->showFile(QStringLiteral("small.wmf"));
        QTRY_COMPARE(loaded.size(), 1);
        const QImage& small = view->image();
        QCOMPARE(small.size(), QSize(598, 299));
        QCOMPARE(small.pixel(100, 150) | 0xff000000, Red);

        view->showFile(QStringLiteral("heavy.wmf"));
        QVERIFY(view->isLoading());
        // Played to its end it takes the whole time a metafile may have.
        delete view;
        QVERIFY(ImageView::waitForDecodes(500));
    }

    void embeddedListShowsItsPicture()
    {
        addFile(QStringLiteral("F1"), QStringLiteral("blue.gif"), QStringLiteral("News"));
        addFile(QStringLiteral("F2"), QStringLiteral("red.pcx"), QStringLiteral("News"));
        addFile(QStringLiteral("F3"), QStringLiteral("red.pcx"), QStringLiteral("Other"));
        FormDecl decl = categoriesForm(QStringLiteral("UPDATEWITHPICTURES"));
        FormListDecl files;
        files.procedure = QStringLiteral("BRW9");
        files.file = QStringLiteral("NETFILES");
        files.key = QStringLiteral("NET1:TITLEKEY");
        files.rangeField = QStringLiteral("NET1:TITLE");
        files.filter = QStringLiteral("UPPER(NET1:TITLE) = UPPER(BRW9::Sort1:Reset:WEB:TYPE)");
        files.resetName = QStringLiteral("BRW9::Sort1:Reset:WEB:TYPE");
        files.resetField = QStringLiteral("WEB:TYPE");
        files.format = QStringLiteral("50L|M~ID~@s10@");
        files.columns = {QStringLiteral("NET1:NETFILE_ID")};
        files.imageField = QStringLiteral("NET1:FILE_NAME");
        decl.lists.push_back(files);
        decl.tabs.push_back(FormTabDecl{QStringLiteral("&Files"), {}, 0});

        QMdiArea area;
        area.resize(900, 700);
        area.show();
        WindowServices services(Edition::Full);
        services.setMdiArea(&area);
        CountedOpen& opener = *m_files.opener;
        services.registerProcedure(QStringLiteral("HOST"),
                                   [](const ProcedureStart& s) { return new HostWindow(s); });
        services.registerProcedure(decl.procedure, [&](const ProcedureStart& s) {
            return new FormProcedureWindow(s, decl, opener);
        });
        QPointer<ProcedureWindow> host = services.start(QStringLiteral("HOST"));
        QVERIFY(host);
        // The category the form changes, read on the context of the host.
        KeyedFile* types = host->context().data().file(QStringLiteral("WEBTYPES"));
        opener.open(*types);
        types->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("News"));
        QCOMPARE(types->get(QStringLiteral("WEB:TypeKEY")), NoError);
        bool done = false;
        auto call = [](ProcedureWindow* host, QString procedure, bool* done) -> QCoro::Task<> {
            co_await host->call(procedure, GlobalCodes::ChangeRecord);
            *done = true;
        }(host, decl.procedure, &done);
        QPointer<FormProcedureWindow> w;
        QTRY_VERIFY((w = qobject_cast<FormProcedureWindow*>(host->callee())) &&
                    w->form().engine().isOpen());
        QTRY_VERIFY(w->embeddedList(0) && w->embeddedList(0)->isOpen());
        w->form().sheet()->setCurrentIndex(1);
        BrowseWindow* list = nullptr;
        QTRY_VERIFY((list = w->form().listArea(0)->findChild<BrowseWindow*>()));
        QVERIFY(list->image());
        QTRY_COMPARE(list->list()->rowCount(), 2);
        // Beside the list, not before it.
        QVERIFY(list->image()->geometry().left() > list->list()->geometry().right());
        QTRY_COMPARE(shown(list->image()), Blue);
        QTest::keyClick(list->list()->table(), Qt::Key_Down);
        QTRY_COMPARE(shown(list->image()), Red);
        m_files.presenter->setNextAnswer(ButtonNo);
        w->form().cancelButton()->click();
        QTRY_VERIFY(done);
        opener.close(*types);
        delete host.data();
    }
};

QTEST_MAIN(TestImageControls)
#include "test_image_controls.moc"
