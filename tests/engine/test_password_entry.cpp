// Password entries of a form offscreen over the real NETADDR file: masked,
// revealed and copied with the key; locked, and saved without touching the
// stored value, without it. And where the program finds the key.

#include "../data/access_details_fixture.h"

#include "data/field_cipher.h"
#include "data/upgrade.h"
#include "engine/profile.h"
#include "engine/secrets_key.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/secret_clipboard.h"
#include "engine/widgets/upgrade_progress_window.h"
#include "test_form_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

using namespace koral;
using namespace koral::test;

namespace {

FormDecl sitesForm()
{
    FormDecl d;
    d.procedure = QStringLiteral("UPDATESITES");
    d.file = QStringLiteral("NETADDR");
    d.primaryKey = QStringLiteral("NET:NetAddrIDKey");
    d.title = QStringLiteral("Update Sites");
    d.titleField = QStringLiteral("NET:TITLE");
    FormTabDecl access;
    access.text = QStringLiteral("&Access Details");
    access.fields = {
        formEntry(QStringLiteral("&Title :"), QStringLiteral("NET:TITLE"), QStringLiteral("@s200")),
        formPassword(QStringLiteral("&Password :"), QStringLiteral("NET:PASSWORD"),
                     QStringLiteral("@s30"))};
    d.tabs.push_back(access);
    return d;
}

constexpr int TitleField = 0, PasswordField = 1;

} // namespace

class TestPasswordEntry : public QObject
{
    Q_OBJECT

    FormFiles m_files;
    FormDecl m_decl = sitesForm();
    KeyedFile* m_sites = nullptr;
    QTemporaryDir m_config; // the user's own folder, outside the data folder

    struct Running
    {
        bool done = false;
        QCoro::Task<> task;
    };
    std::unique_ptr<Running> change()
    {
        auto r = std::make_unique<Running>();
        r->task = [](TestPasswordEntry* self, Running* p) -> QCoro::Task<> {
            FormWindowCaller caller(self->m_decl, *self->m_files.context, *self->m_files.opener);
            co_await caller.callForm(GlobalCodes::ChangeRecord);
            p->done = true;
        }(this, r.get());
        return r;
    }
    FormWindow* window() const { return FormWindow::openWindowOf(m_decl.procedure); }
    QLineEdit* entry(int field) const { return qobject_cast<QLineEdit*>(window()->control(field)); }

    // The site's record with the password, read and watched as a browse
    // reads it before it calls the form.
    void addSite(const QString& password)
    {
        m_sites->buffer().clear();
        m_sites->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("1"));
        m_sites->buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Library"));
        m_sites->buffer().setValue(QStringLiteral("NET:PASSWORD"), password);
        QCOMPARE(m_sites->add(), NoError);
        readSite();
    }
    void readSite()
    {
        m_sites->buffer().clear();
        m_sites->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("1"));
        m_sites->watch();
        QCOMPARE(m_sites->get(QStringLiteral("NET:NetAddrIDKey")), NoError);
    }

private slots:
    void init()
    {
        QVERIFY(m_config.isValid());
        Profile::setApplicationPath(m_config.filePath(QStringLiteral("profile.ini")));
        Profile::application().setValue(QLatin1String(SecretsKey::Section),
                                        QLatin1String(SecretsKey::KeyFileKey),
                                        m_config.filePath(QStringLiteral("koral/access.key")));
        m_files.setUp({});
        QCOMPARE(SecretsKey::load(), NoError);
        QVERIFY(FieldCipher::hasKey());
        KeyedFile created(*Dictionary::file(QStringLiteral("NETADDR")));
        QCOMPARE(created.create(), NoError);
        m_sites = m_files.context->file(QStringLiteral("NETADDR"));
        m_files.opener->open(*m_sites);
    }
    void cleanup()
    {
        QTRY_VERIFY(!window());
        FormWindow::setClipboardClearMillis(10000);
        m_files.opener->close(*m_sites);
        m_files.tearDown();
        FieldCipher::clearKey();
        QFile::remove(m_config.filePath(QStringLiteral("koral/access.key")));
    }

    // With the key: masked, revealed on request, copied; the clipboard is
    // cleared after the while unless something else was copied; the password
    // shows in no title or message.
    void maskedRevealedAndCopied()
    {
        addSite(QStringLiteral("opensesame"));
        FormWindow::setClipboardClearMillis(300);
        auto run = change();
        QVERIFY(window());
        FormWindow* w = window();
        QLineEdit* pw = entry(PasswordField);
        QCOMPARE(pw->text(), QStringLiteral("opensesame"));
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        QVERIFY(!pw->isReadOnly());
        QVERIFY(pw->placeholderText().isEmpty());
        w->revealAction(PasswordField)->trigger();
        QCOMPARE(pw->echoMode(), QLineEdit::Normal);
        QVERIFY(!w->windowTitle().contains(QStringLiteral("opensesame")));

        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        w->copyAction(PasswordField)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("opensesame"));
        // Marked, so that a clipboard manager neither lists nor keeps it.
        QCOMPARE(clipboard->mimeData()->data(QLatin1String(SecretClipboard::HintType)),
                 QByteArray(SecretClipboard::HintSecret));
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QString(), 3000);
        // Something else copied meanwhile stays.
        w->copyAction(PasswordField)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("opensesame"));
        clipboard->setText(QStringLiteral("a link"));
        QTest::qWait(600);
        QCOMPARE(clipboard->text(), QStringLiteral("a link"));

        // A new password typed and saved is read back through the key.
        pw->clear();
        QTest::keyClicks(pw, QStringLiteral("newsesame"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        for (const MessageRequest& r : m_files.presenter->shown())
            QVERIFY(!r.text.contains(QStringLiteral("sesame")));
        QVERIFY(FieldCipher::isSealed(storedPassword(m_sites->path(), QStringLiteral("1"))));
        readSite();
        QCOMPARE(m_sites->buffer().value(QStringLiteral("NET:PASSWORD")).toString(),
                 QStringLiteral("newsesame"));
    }

    // A password copied just before the program ends does not outlive it;
    // something else copied meanwhile does.
    void copiedPasswordClearedAtTheEnd()
    {
        addSite(QStringLiteral("opensesame"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (bool other : {false, true}) {
            readSite();
            auto run = change();
            QVERIFY(window());
            window()->copyAction(PasswordField)->trigger();
            QCOMPARE(clipboard->text(), QStringLiteral("opensesame"));
            if (other)
                clipboard->setText(QStringLiteral("a link"));
            // The program's end: its event loop ends (closing its windows),
            // well within the while.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            QCOMPARE(clipboard->text(), other ? QStringLiteral("a link") : QString());
            if (window())
                window()->close();
            QTRY_VERIFY(run->done);
        }
    }

    // Sealed with another key, or with no key at all: the entry is locked,
    // says why, neither reveals nor copies; a save of the form changes the
    // other fields and leaves the stored password exactly as it was.
    void lockedEntrySavedAsItWas_data()
    {
        QTest::addColumn<bool>("anotherKey");
        QTest::newRow("another key") << true;
        QTest::newRow("no key") << false;
    }
    void lockedEntrySavedAsItWas()
    {
        QFETCH(bool, anotherKey);
        addSite(QStringLiteral("opensesame"));
        const QString stored = storedPassword(m_sites->path(), QStringLiteral("1"));
        if (anotherKey)
            FieldCipher::setKey(FieldCipher::newKey());
        else
            FieldCipher::clearKey();
        readSite();
        auto run = change();
        QVERIFY(window());
        FormWindow* w = window();
        QLineEdit* pw = entry(PasswordField);
        QCOMPARE(pw->text(), QString());
        QVERIFY(pw->isReadOnly());
        QVERIFY(pw->placeholderText().startsWith(QStringLiteral("Locked")));
        QCOMPARE(pw->toolTip(), pw->placeholderText());
        QVERIFY(!w->revealAction(PasswordField)->isEnabled());
        QVERIFY(!w->copyAction(PasswordField)->isEnabled());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("kept"));
        w->copyAction(PasswordField)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));

        entry(TitleField)->setText(QStringLiteral("City library"));
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QTRY_VERIFY(run->done);
        QCOMPARE(storedPassword(m_sites->path(), QStringLiteral("1")), stored);
        readSite();
        QCOMPARE(m_sites->buffer().value(QStringLiteral("NET:TITLE")).toString(),
                 QStringLiteral("City library"));
    }

    // The passwords of a catalogue of an earlier version are sealed on its
    // first open under the upgrade's process window.
    void sealingShownInTheUpgradeWindow()
    {
        m_files.opener->close(*m_sites);
        QVERIFY(QFile::remove(m_sites->path()));
        QByteArray key;
        QCOMPARE(readKeyFile(SecretsKey::configuredKeyFile(), &key), NoError);
        QVERIFY(makePlainCatalogue(12000)); // leaves no key
        FieldCipher::setKey(key);
        Upgrade upgrade(*m_files.opener);
        UpgradeProgressWindow window;
        window.attach(upgrade);
        bool seen = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            if (window.isVisible() && window.lineText() == u"netaddr" && window.percent() > 0)
                seen = true;
        });
        look.start(0);
        m_files.opener->open(*m_sites);
        look.stop();
        QVERIFY(seen);
        QVERIFY(!window.isVisible());
        QCOMPARE(plainPasswords(m_sites->path()), 0);
        m_sites->buffer().clear();
        m_sites->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QStringLiteral("11"));
        QCOMPARE(m_sites->get(QStringLiteral("NET:NetAddrIDKey")), NoError);
        QCOMPARE(m_sites->buffer().value(QStringLiteral("NET:PASSWORD")).toString(),
                 QStringLiteral("pw-11"));
    }

    // The key file named by the setting is made for its owner only and
    // serves again; one in the data folder is refused.
    void keyFileFromTheSetting()
    {
        const QString path = m_config.filePath(QStringLiteral("koral/access.key"));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        addSite(QStringLiteral("opensesame"));
        FieldCipher::clearKey();
        QCOMPARE(SecretsKey::load(), NoError);
        readSite();
        QCOMPARE(m_sites->buffer().value(QStringLiteral("NET:PASSWORD")).toString(),
                 QStringLiteral("opensesame"));

        QCOMPARE(SecretsKey::loadFile(QDir::current().filePath(QStringLiteral("access.key"))),
                 FileSystemError);
        QVERIFY(!FieldCipher::hasKey());
        QVERIFY(!QFileInfo::exists(QStringLiteral("access.key")));
        QVERIFY(SecretsKey::defaultKeyFile().endsWith(QStringLiteral("/koral/access.key")));
    }

    // A key file that someone else could have made or read is refused, and a
    // path that leads into the data folder (relative to it, through a link,
    // or through ".." after a link) makes nothing there: the key stays out
    // of the folder and no password is sealed under a key known to another.
    void keyFileRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another owner") << "owner"
                                       << "belongs to another user";
        QTest::newRow("mode 0644") << "0644"
                                   << "other users";
        QTest::newRow("mode 0666") << "0666"
                                   << "other users";
        QTest::newRow("mode 0660") << "0660"
                                   << "other users";
        QTest::newRow("a folder") << "folder"
                                  << "no plain file";
        QTest::newRow("missing subfolder, relative") << "keys/access.key"
                                                     << "data folder";
        QTest::newRow("missing subfolder, through a link") << "LINK/keys/access.key"
                                                           << "data folder";
        QTest::newRow("'..' after a link") << "LINK/sub/../access.key"
                                           << "data folder";
        QTest::newRow("a link to nothing") << "DANGLING"
                                           << "cannot be found";
    }
    void keyFileRefused()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const QString data = QDir::currentPath();
        const QStringList before =
            QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString path = m_config.filePath(QStringLiteral("refused.key"));
        QByteArray key;
        if (how == u"owner" || how.startsWith(u'0')) {
            QCOMPARE(createKeyFile(path, &key), NoError);
            const QByteArray name = QFile::encodeName(path);
            if (how == u"owner" && ::geteuid() == 0)
                QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            if (how.startsWith(u'0'))
                QCOMPARE(::chmod(name.constData(), mode_t(how.toInt(nullptr, 8))), 0);
            // Without the right to give files away, the owner check is shown
            // with an owner the file does not have.
            if (how == u"owner" && ::geteuid() != 0) {
                QString why;
                QCOMPARE(readKeyFile(path, &key, &why, long(::getuid()) + 1), FileSystemError);
                QVERIFY2(why.contains(reason), qPrintable(why));
                return;
            }
        } else if (how == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (how == u"DANGLING") {
            QVERIFY(QFile::link(m_config.filePath(QStringLiteral("nowhere/at/all")), path));
        } else {
            QVERIFY(QDir().mkpath(data + QStringLiteral("/sub")));
            QVERIFY(QFile::link(data + QStringLiteral("/sub"),
                                m_config.filePath(QStringLiteral("LINK"))));
            path = how.startsWith(u"LINK") ? m_config.filePath(how) : how;
        }
        auto bytes = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray keyBytes = bytes(path);
        QCOMPARE(SecretsKey::loadFile(path), FileSystemError);
        QVERIFY(!FieldCipher::hasKey());
        QVERIFY2(SecretsKey::problem().contains(reason), qPrintable(SecretsKey::problem()));
        // Nothing made in the data folder, nothing changed in the key file.
        QStringList after =
            QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        after.removeAll(QStringLiteral("sub"));
        QCOMPARE(after, before);
        QVERIFY(QDir(data + QStringLiteral("/sub")).isEmpty() ||
                !QFileInfo::exists(data + QStringLiteral("/sub")));
        QCOMPARE(bytes(path), keyBytes);
        QFile::remove(m_config.filePath(QStringLiteral("LINK")));
        QFile::remove(path);
        QDir(path).removeRecursively();
        QDir(data + QStringLiteral("/sub")).removeRecursively();
    }
};

QTEST_MAIN(TestPasswordEntry)
#include "test_password_entry.moc"
