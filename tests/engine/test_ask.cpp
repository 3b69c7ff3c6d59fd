#include "engine/ask.h"
#include "engine/widgets/widget_asker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

using namespace koral;

Q_DECLARE_METATYPE(std::optional<koral::PrintChoice>)

class TestAsk : public QObject
{
    Q_OBJECT

private slots:
    // Items numbered from 1, separators not counted; "~" disables, "+"/"-" check.
    void popupStrings_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("expected"); // number:text, "!" disabled, "[x]"/"[ ]" check
        QTest::newRow("browse with rows")
            << "&Insert|&Change|&Delete|-|&Select"
            << QStringList{"1:&Insert", "2:&Change", "3:&Delete", "-", "4:&Select"};
        QTest::newRow("empty browse")
            << QString("&Insert|~&Change|~&Delete|-|") + "~&Select"
            << QStringList{"1:&Insert", "2:&Change!", "3:&Delete!", "-", "4:&Select!"};
        QTest::newRow("embedded list, empty")
            << "&Insert|~&Change|~&Delete" << QStringList{"1:&Insert", "2:&Change!", "3:&Delete!"};
        QTest::newRow("tree, blank kept in the text")
            << "&Insert|&Change |&Delete|-|&Expand All|Co&ntract All"
            << QStringList{"1:&Insert", "2:&Change ",    "3:&Delete",
                           "-",         "4:&Expand All", "5:Co&ntract All"};
        QTest::newRow("zoom, current mode checked")
            << "-No Zoom|-|-Page Width|+50%|-75%|-100%|-200%|-300%"
            << QStringList{"1:No Zoom[ ]", "-",         "2:Page Width[ ]", "3:50%[x]",
                           "4:75%[ ]",     "5:100%[ ]", "6:200%[ ]",       "7:300%[ ]"};
        QTest::newRow("head ending in a bar") << "&Insert|-|" << QStringList{"1:&Insert", "-"};
        QTest::newRow("disabled and checked") << "~+&Print" << QStringList{"1:&Print![x]"};
    }
    void popupStrings()
    {
        QFETCH(QString, items);
        QFETCH(QStringList, expected);
        const PopupMenu menu = PopupMenu::parse(items);
        QStringList got;
        for (const PopupItem& i : menu.entries()) {
            if (i.separator) {
                got << "-";
                continue;
            }
            QString s = QString::number(i.number) + ":" + i.text;
            if (!i.enabled)
                s += "!";
            if (i.checkable)
                s += i.checked ? "[x]" : "[ ]";
            got << s;
        }
        QCOMPARE(got, expected);

        // The real menu has the same items, each action carrying its number.
        std::unique_ptr<QMenu> qmenu(WidgetAsker::buildMenu(menu));
        QCOMPARE(qmenu->actions().size(), expected.size());
        for (int k = 0; k < expected.size(); ++k) {
            QAction* a = qmenu->actions().at(k);
            QCOMPARE(a->isSeparator(), expected.at(k) == "-");
            if (!a->isSeparator())
                QCOMPARE(QString::number(a->data().toInt()), expected.at(k).section(':', 0, 0));
        }
    }

    // What the engine gets back: only an item the user could choose.
    void popupChoice_data()
    {
        QTest::addColumn<int>("scripted");
        QTest::addColumn<int>("chosen");
        QTest::newRow("insert") << 1 << 1;
        QTest::newRow("select, after the separator") << 4 << 4;
        QTest::newRow("disabled change") << 2 << 0;
        QTest::newRow("nothing chosen") << 0 << 0;
        QTest::newRow("beyond the menu") << 5 << 0;
    }
    void popupChoice()
    {
        QFETCH(int, scripted);
        QFETCH(int, chosen);
        ScriptedAsker asker;
        asker.setNextChoice(scripted);
        QCOMPARE(ask::popup("&Insert|~&Change|&Delete|-|&Select", QPoint(10, 20)), chosen);
        QCOMPARE(asker.asked().size(), 1);
        QCOMPARE(asker.asked().at(0).popup, QString("&Insert|~&Change|&Delete|-|&Select"));
        QCOMPARE(asker.asked().at(0).at, QPoint(10, 20));
    }

    void messageAnswers_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("scripted"); // 0: no answer given
        QTest::addColumn<int>("expected");
        const int ync = ButtonYes | ButtonNo | ButtonCancel;
        QTest::newRow("yes of yes/no/cancel")
            << ync << int(ButtonNo) << int(ButtonYes) << int(ButtonYes);
        QTest::newRow("no answer: the default") << ync << int(ButtonNo) << 0 << int(ButtonNo);
        QTest::newRow("ok/cancel, default cancel")
            << (ButtonOk | ButtonCancel) << int(ButtonCancel) << 0 << int(ButtonCancel);
        QTest::newRow("default not a button: the first shown")
            << (ButtonYes | ButtonNo) << int(ButtonCancel) << 0 << int(ButtonYes);
        QTest::newRow("answer not a button: the default")
            << int(ButtonOk) << int(ButtonOk) << int(ButtonNo) << int(ButtonOk);
    }
    void messageAnswers()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, scripted);
        QFETCH(int, expected);
        ScriptedAsker asker;
        if (scripted)
            asker.setNextAnswer(scripted);
        if (scripted == ButtonNo && !(buttons & ButtonNo))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a button"));
        QCOMPARE(ask::message("Update Cancelled", "Do you want to save?|Really?",
                              MessageIcon::Warning, buttons, defaultButton),
                 expected);
        const auto& q = asker.asked().at(0);
        QCOMPARE(q.kind, ScriptedAsker::Question::Message);
        QCOMPARE(q.message.caption, QString("Update Cancelled"));
        QCOMPARE(q.message.text, QString("Do you want to save?|Really?"));
        QCOMPARE(q.message.icon, MessageIcon::Warning);
        QCOMPARE(asker.unusedAnswers(), 0);
    }

    void choiceOfOwnButtons()
    {
        ScriptedAsker asker;
        asker.setNextAnswer(2);
        QCOMPARE(ask::choice("Format Floppy Disk", "Select the drive you wish to format",
                             "&A:Drive|&B:Drive|&Cancel"),
                 2);
        QCOMPARE(asker.asked().at(0).choice.buttons,
                 (QStringList{"&A:Drive", "&B:Drive", "&Cancel"}));
        // Without an answer the default (first) button.
        QCOMPARE(ask::choice("Format Floppy Disk", "Select", "&A:Drive|&B:Drive|&Cancel"), 1);
    }

    void fileDialog()
    {
        ScriptedAsker asker;
        asker.setNextFile(QString("/data/page.html"));
        QCOMPARE(ask::chooseFile("Choose a File", "old.txt", "All Files|*.*"),
                 std::optional<QString>("/data/page.html"));
        QCOMPARE(ask::chooseFile("Choose a File", "", "All Files|*.*"), std::nullopt);
        const FileRequest& r = asker.asked().at(0).file;
        QCOMPARE(r.title, QString("Choose a File"));
        QCOMPARE(r.fileName, QString("old.txt"));
        QCOMPARE(r.filters().size(), 1);
        QCOMPARE(r.filters().at(0).description, QString("All Files"));
        // "*.*" means every file, also names without a dot.
        QCOMPARE(WidgetAsker::dialogFilter(r), QString("All Files (*)"));
        FileRequest two{"t", "", "Pictures|*.jpg;*.gif|All Files|*.*"};
        QCOMPARE(WidgetAsker::dialogFilter(two), QString("Pictures (*.jpg *.gif);;All Files (*)"));
    }

    // Only a printer offered or a named PDF file; pages within the report.
    void printDialogAnswers_data()
    {
        QTest::addColumn<PrintChoice>("answer");
        QTest::addColumn<std::optional<PrintChoice>>("result");
        const PrintChoice toFile{QString(), "/tmp/r.pdf", 0, 0, 1};
        QTest::newRow("pdf file") << toFile << std::optional(toFile);
        QTest::newRow("offered printer, file dropped")
            << PrintChoice{"Office", "/tmp/r.pdf", 2, 3, 2}
            << std::optional(PrintChoice{"Office", QString(), 2, 3, 2});
        QTest::newRow("printer not offered")
            << PrintChoice{"Elsewhere", QString(), 0, 0, 1} << std::optional<PrintChoice>();
        QTest::newRow("pdf without a file")
            << PrintChoice{QString(), "  ", 0, 0, 1} << std::optional<PrintChoice>();
        QTest::newRow("pages beyond the report, no copies")
            << PrintChoice{QString(), "/tmp/r.pdf", 4, 99, 0}
            << std::optional(PrintChoice{QString(), "/tmp/r.pdf", 4, 6, 1});
        QTest::newRow("range backwards")
            << PrintChoice{QString(), "/tmp/r.pdf", 5, 2, 1}
            << std::optional(PrintChoice{QString(), "/tmp/r.pdf", 5, 5, 1});
    }
    void printDialogAnswers()
    {
        QFETCH(PrintChoice, answer);
        QFETCH(std::optional<PrintChoice>, result);
        ScriptedAsker asker;
        asker.setNextPrintChoice(answer);
        PrintRequest request{"Web sites", 6, {}, {"Office"}};
        QCOMPARE(ask::printDialog(request), result);
        QCOMPARE(asker.asked().size(), 1);
        QCOMPARE(asker.asked().at(0).kind, ScriptedAsker::Question::PrintDialog);
        QCOMPARE(asker.asked().at(0).print.pageCount, 6);
        // No answer waiting: the user cancels.
        QCOMPARE(ask::printDialog(request), std::nullopt);
    }

    // The real dialog starts from the request and gives back what it shows.
    void printDialogWidget()
    {
        WidgetAsker asker;
        PrintRequest request{"Web sites", 6, {QString(), "/tmp/out.pdf", 2, 4, 1}, {}};
        QString title;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) {
                    title = d->windowTitle();
                    d->accept();
                }
        });
        const std::optional<PrintChoice> chosen = asker.printDialog(request);
        QCOMPARE(title, QString("Print Web sites"));
        QVERIFY(chosen);
        QCOMPARE(*chosen, request.current);

        QPrinter printer;
        const PrintChoice office{"Office", QString(), 0, 0, 3};
        applyPrintChoice(printer, office);
        QCOMPARE(printer.copyCount(), 3);
        QCOMPARE(printer.printRange(), QPrinter::AllPages);
        applyPrintChoice(printer, request.current);
        QCOMPARE(printChoiceOf(printer), request.current);
    }

    void scriptedAskerRestoresPrevious()
    {
        ScriptedAsker outer;
        {
            ScriptedAsker inner;
            QCOMPARE(&ask::current(), &inner);
        }
        QCOMPARE(&ask::current(), &outer);
    }
};

QTEST_MAIN(TestAsk)
#include "test_ask.moc"
