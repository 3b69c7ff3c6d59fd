#include "data/standard_messages.h"
#include "engine/widgets/message_box_presenter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace koral;

class TestMessageBoxPresenter : public QObject
{
    Q_OBJECT

private slots:
    // A standard message turns into a box with its caption, text, icon,
    // buttons and default button; each button maps back to its value.
    void boxOfStandardMessage_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("qtButtons");
        QTest::addColumn<int>("qtDefault");
        QTest::addColumn<int>("qtIcon");
        QTest::newRow("2") << 2 << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
                           << int(QMessageBox::Warning);
        QTest::newRow("16") << 16 << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                            << int(QMessageBox::Cancel) << int(QMessageBox::Information);
        QTest::newRow("32") << 32 << int(QMessageBox::Ok | QMessageBox::Cancel)
                            << int(QMessageBox::Cancel) << int(QMessageBox::Warning);
        QTest::newRow("13") << 13 << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                            << int(QMessageBox::Information);
    }

    void boxOfStandardMessage()
    {
        QFETCH(int, number);
        QFETCH(int, qtButtons);
        QFETCH(int, qtDefault);
        QFETCH(int, qtIcon);
        ScriptedPresenter unused;
        StandardMessages messages(unused);
        const MessageRequest request = messages.compose(number, QStringLiteral("NETADDR"));
        auto box = MessageBoxPresenter::makeBox(request);
        QCOMPARE(box->windowTitle(), request.caption);
        QCOMPARE(box->text(), request.text);
        QCOMPARE(int(box->standardButtons()), qtButtons);
        QCOMPARE(int(box->standardButton(box->defaultButton())), qtDefault);
        QCOMPARE(int(box->icon()), qtIcon);
        for (QAbstractButton* b : box->buttons()) {
            QVERIFY(!b->text().isEmpty());
            QVERIFY(request.buttons & MessageBoxPresenter::answerOf(box->standardButton(b)));
        }
    }

    void barStartsLine()
    {
        MessageRequest request;
        request.caption = QStringLiteral("Upgrade Error");
        request.text = QStringLiteral("first|second");
        QCOMPARE(MessageBoxPresenter::makeBox(request)->text(), QStringLiteral("first\nsecond"));
    }
};

QTEST_MAIN(TestMessageBoxPresenter)
#include "test_message_box_presenter.moc"
