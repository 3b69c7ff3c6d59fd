// The report tools' texts in both languages and their shared variables.
#include "report/frb_variables.h"
#include "report/nls.h"

#include <atomic>
#include <QtTest>
#include <thread>
#include <vector>

using namespace koral;

class TestNls : public QObject
{
    Q_OBJECT

private slots:
    void init() { FrbVariables::reset(); }

    void textsInTheLanguageSet_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("preview") << "PreviewMessage"
                                 << "ReportManager"
                                 << "Do You want to preview this report from screen?"
                                 << "Хотите ли Вы просмотреть отчет перед печатью?";
        QTest::newRow("warning 1") << "ReportTypeWarning1"
                                   << "ReportManager"
                                   << " File contains report of type \""
                                   << " Файл содержит отчет вида \"";
        QTest::newRow("warning 2") << "ReportTypeWarning2"
                                   << "ReportManager"
                                   << "\". Required report type: \""
                                   << "\". Требуемый вид отчета: \"";
        QTest::newRow("new report name") << "NewReportName"
                                         << "Report Manager"
                                         << "New report"
                                         << "Новый отчет";
        QTest::newRow("popup") << "ContractPopupText"
                               << "ReportManager"
                               << "C&ontract all"
                               << "&Свернуть все";
        QTest::newRow("tooltip") << "UPToolTip"
                                 << "TBarBrw"
                                 << "Previous report"
                                 << "На предыдущий отчет";
    }

    void textsInTheLanguageSet()
    {
        QFETCH(QString, key);
        QFETCH(QString, section);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // Blank (nothing set yet) and "English" read English; "Russian" Russian.
        QCOMPARE(nlsText(key, section), english);
        FrbVariables::setUserVariables();
        QCOMPARE(FrbVariables::libLanguage(), QStringLiteral("English"));
        QCOMPARE(nlsText(key, section), english);
        QCOMPARE(NLS(english, russian, key, section), english);
        FrbVariables::setLibLanguage(QStringLiteral("Russian"));
        QCOMPARE(nlsText(key, section), russian);
        QCOMPARE(NLS(english, russian, key, section), russian);
    }

    void lookupsMatchKeyAndSection()
    {
        QCOMPARE(nlsTable().size(), size_t(31));
        // The new report's name lives in the spaced section only, the
        // toolbar's "New report" in its own.
        QVERIFY(!nlsText(QStringLiteral("NewReportName"), QStringLiteral("ReportManager")));
        QCOMPARE(nls(QStringLiteral("InsertToolTip"), QStringLiteral("TBarBrw")),
                 QStringLiteral("New report"));
        QVERIFY(!nlsText(QStringLiteral("InsertToolTip")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NoSuchKey")));
        QCOMPARE(nls(QStringLiteral("NoSuchKey")), QStringLiteral("NoSuchKey"));
    }

    void typeMessagesFollowTheLanguage()
    {
        FrbVariables::setUserVariables();
        const QString path = QStringLiteral(".\\REPORTS\\OLD.KRP   ");
        QCOMPARE(reportTypeWarning(path, QStringLiteral("Other  "),
                                   QStringLiteral("Websites_allocatedFiles")),
                 QStringLiteral(".\\REPORTS\\OLD.KRP File contains report of type \"Other\". "
                                "Required report type: \"Websites_allocatedFiles\"!"));
        QCOMPARE(changeReportTypeQuestion(path, QStringLiteral("Other"),
                                          QStringLiteral("Websites_allocatedFiles")),
                 QStringLiteral("File .\\REPORTS\\OLD.KRP contains report of type \"Other\". Do "
                                "you want to change the report type to "
                                "\"Websites_allocatedFiles\"?"));
        FrbVariables::setLibLanguage(QStringLiteral("Russian"));
        QCOMPARE(changeReportTypeQuestion(path, QStringLiteral("Other"),
                                          QStringLiteral("Websites_allocatedFiles")),
                 QStringLiteral("Файл .\\REPORTS\\OLD.KRP содержит отчет вида \"Other\". Хотите "
                                "ли Вы изменить вид отчета на \"Websites_allocatedFiles\"?"));
    }

    void variablesKeepTheirWidths()
    {
        FrbVariables::setUserVariables();
        QCOMPARE(FrbVariables::companyName(), QStringLiteral("Unknown company"));
        QCOMPARE(FrbVariables::userName(), FrbVariables::fixedUserName());
        FrbVariables::setReportFileName(QString(100, u'F'));
        FrbVariables::setReportSearchPath(QStringLiteral(".\\REPORTS\\   "));
        FrbVariables::setCompanyName(QString(70, u'C'));
        QCOMPARE(FrbVariables::reportFileName().size(), 80);
        QCOMPARE(FrbVariables::reportSearchPath(), QStringLiteral(".\\REPORTS\\"));
        QCOMPARE(FrbVariables::companyName().size(), 64);
    }

    void editActionIsTakenOnce()
    {
        FrbVariables::setReportEditAction(FrbVariables::Design);
        QCOMPARE(FrbVariables::takeReportEditAction(), int(FrbVariables::Design));
        QCOMPARE(FrbVariables::takeReportEditAction(), int(FrbVariables::Print));
        QCOMPARE(FrbVariables::reportEditAction(), 0);
    }

    // Tasks that start at once: exactly one becomes the designer, and the
    // guard is free again only when that one leaves.
    void oneDesignerAtATime()
    {
        std::atomic<int> winners = 0;
        std::atomic<qint64> winner = 0;
        std::vector<std::thread> tasks;
        for (qint64 id = 1; id <= 16; ++id)
            tasks.emplace_back([&, id] {
                if (FrbVariables::claimDesktopThread(id)) {
                    ++winners;
                    winner = id;
                }
            });
        for (std::thread& t : tasks)
            t.join();
        QCOMPARE(winners.load(), 1);
        QCOMPARE(FrbVariables::desktopThread(), winner.load());
        const qint64 other = winner == 1 ? 2 : 1;
        FrbVariables::releaseDesktopThread(other);
        QCOMPARE(FrbVariables::desktopThread(), winner.load());
        QVERIFY(!FrbVariables::claimDesktopThread(other));
        FrbVariables::releaseDesktopThread(winner);
        QCOMPARE(FrbVariables::desktopThread(), 0);
        QVERIFY(FrbVariables::claimDesktopThread(other));
    }
};

QTEST_GUILESS_MAIN(TestNls)
#include "test_nls.moc"
