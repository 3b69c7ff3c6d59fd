#include "data/standard_messages.h"
#include "engine/widgets/message_box_presenter.h"

#include "engine/widgets/widget_asker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace koral;

Q_DECLARE_METATYPE(koral::Message)

class TestMessageBoxPresenter : public QObject
{
    Q_OBJECT

private slots:
    // A standard message turns into a box with its caption, text, icon,
    // buttons and default button; each button maps back to its value.
    void boxOfStandardMessage_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<int>("qtButtons");
        QTest::addColumn<int>("qtDefault");
        QTest::addColumn<int>("qtIcon");
        QTest::newRow("InvalidKey")
            << Message::InvalidKey << int(QMessageBox::Yes | QMessageBox::No)
            << int(QMessageBox::Yes) << int(QMessageBox::Warning);
        QTest::newRow("RetryChange")
            << Message::RetryChange << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
            << int(QMessageBox::Cancel) << int(QMessageBox::Information);
        QTest::newRow("ConfirmDelete")
            << Message::ConfirmDelete << int(QMessageBox::Ok | QMessageBox::Cancel)
            << int(QMessageBox::Cancel) << int(QMessageBox::Warning);
        QTest::newRow("DeleteRestricted") << Message::DeleteRestricted << int(QMessageBox::Ok)
                                          << int(QMessageBox::Ok) << int(QMessageBox::Information);
    }

    void boxOfStandardMessage()
    {
        QFETCH(Message, message);
        QFETCH(int, qtButtons);
        QFETCH(int, qtDefault);
        QFETCH(int, qtIcon);
        ScriptedPresenter unused;
        StandardMessages messages(unused);
        const MessageRequest request = messages.compose(message, QStringLiteral("NETADDR"));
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

    // A box opens centred on the child window that asks, not on the frame or
    // the screen, whether a storage message or a question of a window.
    void boxCentredOnTheAskingWindow()
    {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto* asking = new QLineEdit;
        QMdiSubWindow* child = area.addSubWindow(asking);
        child->setGeometry(330, 260, 300, 200);
        child->show();
        QMdiSubWindow* other = area.addSubWindow(new QLineEdit);
        other->setGeometry(0, 0, 200, 150);
        other->show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        area.setActiveSubWindow(child);
        asking->setFocus();
        QTRY_VERIFY(asking->hasFocus());
        QCOMPARE(MessageBoxPresenter::askingWindow(), child);

        MessageRequest request{QStringLiteral("Confirm"), QStringLiteral("Delete this record?"),
                               MessageIcon::Warning, ButtonYes | ButtonNo, ButtonNo};
        const QPoint expected = child->mapToGlobal(child->rect().center());
        WidgetAsker asker;
        const std::function<int()> asks[] = {
            [&] { return MessageBoxPresenter().present(request); },
            [&] { return asker.message(request); },
            [&] {
                return asker.choice({request.caption,
                                     request.text,
                                     MessageIcon::Warning,
                                     {QStringLiteral("&Yes"), QStringLiteral("&No")},
                                     2});
            },
        };
        for (const auto& ask : asks) {
            QRect shown;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                shown = box->frameGeometry();
                box->buttons().first()->click();
            });
            ask();
            QVERIFY(shown.isValid());
            QVERIFY2((shown.center() - expected).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("box at %1,%2, child centre %3,%4")
                                    .arg(shown.center().x())
                                    .arg(shown.center().y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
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
