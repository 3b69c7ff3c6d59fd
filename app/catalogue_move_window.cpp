#include "app/catalogue_move_window.h"

#include "data/error_codes.h"
#include "data/report_store.h"
#include "data/server_store.h"
#include "engine/ask.h"
#include "engine/widgets/window_services.h"
#include "tools/frame_command_window.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <thread>

namespace koral {

CatalogueMoveWindow::CatalogueMoveWindow(const QString& title, QWidget* parent)
    : QDialog(parent), m_file(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_stop(new QPushButton(tr("&Stop"), this))
{
    setObjectName(QString::fromLatin1(WindowName));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_file->setAccessibleName(tr("File"));
    // Wide enough for its title beside the title bar's buttons.
    m_file->setMinimumWidth(
        qMax(fontMetrics().averageCharWidth() * 40,
             fontMetrics().horizontalAdvance(title) + fontMetrics().height() * 8));
    layout->addWidget(m_file);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(tr("Progress"));
    layout->addWidget(m_bar);
    layout->addWidget(m_stop, 0, Qt::AlignRight);
    connect(m_stop, &QPushButton::clicked, this, &CatalogueMoveWindow::requestStop);
}

int CatalogueMoveWindow::run(const Copy& copy, QString* why)
{
    m_running = true;
    m_stopRequested = false;
    showProgress(tr("Starting..."), 0);
    show();
    QEventLoop loop;
    int rc = FileSystemError;
    QString text;
    std::thread worker([&] {
        // Progress reaches the window through its own thread's event queue,
        // in the order reported and before the end.
        auto progress = [this](const QString& file, int percent) {
            QMetaObject::invokeMethod(
                this, [this, file, percent] { showProgress(file, percent); }, Qt::QueuedConnection);
        };
        rc = copy(progress, &text, &m_stopRequested);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    m_running = false;
    hide();
    if (why)
        *why = text;
    return rc;
}

void CatalogueMoveWindow::showProgress(const QString& file, int percent)
{
    if (!file.isEmpty())
        m_file->setText(file);
    m_bar->setValue(percent);
}

void CatalogueMoveWindow::requestStop()
{
    if (!m_running || m_stopRequested)
        return;
    m_stopRequested = true;
    m_stop->setEnabled(false);
    m_file->setText(tr("Stopping..."));
}

void CatalogueMoveWindow::reject()
{
    if (m_running)
        requestStop();
    else
        QDialog::reject();
}

QString CatalogueMoveWindow::fileText() const
{
    return m_file->text();
}

int CatalogueMoveWindow::percent() const
{
    return m_bar->value();
}

namespace catalogue_move {

namespace {

// koral's own settings, where its start looks for the catalogue's server.
QSettings programSettings()
{
    return QSettings(QStringLiteral("Koral"), QStringLiteral("koral"));
}

// Runs a copy in a progress window over the active window, then ended, and
// tells a stop or a failure: true when the catalogue is copied. target names
// where to, as "the server ..." or a folder.
bool copied(const QString& caption, const CatalogueMoveWindow::Copy& copy, const QString& target,
            const Status& status, const std::function<void()>& ended = {})
{
    QString why;
    int rc;
    {
        CatalogueMoveWindow window(caption, QApplication::activeWindow());
        rc = window.run(copy, &why);
    }
    if (ended)
        ended();
    if (rc == CatalogueMove::Stopped) {
        status(QStringLiteral("The copy was stopped: nothing was copied to %1").arg(target));
        return false;
    }
    if (rc != NoError) {
        ask::message(caption,
                     QStringLiteral("The catalogue could not be copied to %1:|%2|"
                                    "Nothing was copied.")
                         .arg(target, why),
                     MessageIcon::Warning);
        status(QStringLiteral("The catalogue could not be copied to %1").arg(target));
        return false;
    }
    status(QStringLiteral("The catalogue is copied to %1").arg(target));
    return true;
}

} // namespace

QString connectionRefusal(const QString& connection)
{
    if (connection.trimmed().isEmpty())
        return QStringLiteral("Type the server's connection string, such as "
                              "host=server port=5432 user=me dbname=koral.");
    if (ServerStore::holdsPassword(connection))
        return QStringLiteral("A password does not belong in the connection string: keep it "
                              "in your password file (~/.pgpass), where the server's client "
                              "reads it.");
    return {};
}

void copyToServer(const Status& status)
{
    const QString caption = QString::fromLatin1(ToServerCaption);
    if (ServerStore::active()) {
        ask::message(caption,
                     QStringLiteral("The catalogue is on the server %1 already.|To keep it in "
                                    "files, copy the server's catalogue to a folder.")
                         .arg(ServerStore::shownConnection()),
                     MessageIcon::Warning);
        status(QStringLiteral("The catalogue is on a server already"));
        return;
    }
    TextRequest request;
    request.caption = caption;
    request.label = QStringLiteral("The server's connection string (its password belongs in "
                                   "~/.pgpass):");
    request.text = programSettings().value(QLatin1String(ServerStore::ProfileKey)).toString();
    request.refusal = &connectionRefusal;
    const std::optional<QString> connection = ask::text(request);
    if (!connection)
        return;
    const QString tlsSetting =
        programSettings().value(QLatin1String(ServerStore::TlsProfileKey)).toString();
    const std::optional<ServerStore::Tls> tls = ServerStore::tlsFromText(tlsSetting);
    QString why;
    if (!tls)
        why = ServerStore::unknownTls(
            QStringLiteral("The setting %1").arg(QLatin1String(ServerStore::TlsProfileKey)),
            tlsSetting);
    else
        ServerStore::useServer(*connection, *tls, &why);
    if (!why.isEmpty()) {
        ask::message(caption, why, MessageIcon::Warning);
        status(QStringLiteral("The catalogue was not copied"));
        return;
    }
    const QString shown = ServerStore::shownConnection();
    const QString tlsInForce = ServerStore::tlsInForce();
    const QString folder = QDir::currentPath();
    const auto copy = [folder](const CatalogueMove::Progress& progress, QString* why,
                               const std::atomic<bool>* stop) {
        return CatalogueMove::toServer(folder, progress, why, stop);
    };
    // This program goes on with the files it started on.
    if (!copied(caption, copy, QStringLiteral("the server ") + shown, status,
                &ServerStore::useFiles))
        return;
    const int answer = ask::message(
        caption,
        QStringLiteral("The catalogue is copied to the server %1 (%4).|This program goes on "
                       "with the files of %2. To work on the server's catalogue, start|koral "
                       "--server \"%3\"||Make the server the catalogue's setting, so that every "
                       "start works on it?")
            .arg(shown, QDir::toNativeSeparators(folder), *connection, tlsInForce),
        MessageIcon::Information, ButtonYes | ButtonNo, ButtonNo);
    if (answer == ButtonYes) {
        QSettings settings = programSettings();
        settings.setValue(QLatin1String(ServerStore::ProfileKey), *connection);
        settings.sync();
        status(QStringLiteral("The catalogue's setting is now the server %1").arg(shown));
    }
}

void copyToFolder(const Status& status)
{
    const QString caption = QString::fromLatin1(ToFolderCaption);
    if (!ServerStore::active()) {
        ask::message(caption,
                     QStringLiteral("The catalogue is in the files of %1, not on a server.|To "
                                    "share it, copy this catalogue to a server.")
                         .arg(QDir::toNativeSeparators(QDir::currentPath())),
                     MessageIcon::Warning);
        status(QStringLiteral("The catalogue is not on a server"));
        return;
    }
    const std::optional<QString> chosen = ask::chooseFolder(caption, QDir::homePath());
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString folder = QDir(*chosen).absolutePath();
    const auto copy = [folder](const CatalogueMove::Progress& progress, QString* why,
                               const std::atomic<bool>* stop) {
        return CatalogueMove::toFolder(folder, progress, why, stop);
    };
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!copied(caption, copy, shownFolder, status))
        return;
    QSettings settings = programSettings();
    const bool setting =
        !settings.value(QLatin1String(ServerStore::ProfileKey)).toString().isEmpty();
    const QString start = QStringLiteral("The server's catalogue is copied to the files of %1.|To "
                                         "work on them, start|koral \"%1\"")
                              .arg(shownFolder);
    if (!setting) {
        ask::message(caption, start);
        return;
    }
    // A server setting would take every start to the server again.
    if (ask::message(caption,
                     start + QStringLiteral("||The catalogue's setting names the server: clear it, "
                                            "so that every start works on files?"),
                     MessageIcon::Information, ButtonYes | ButtonNo, ButtonNo) == ButtonYes) {
        settings.remove(QLatin1String(ServerStore::ProfileKey));
        settings.sync();
        status(QStringLiteral("The catalogue's setting names no server now"));
    }
}

namespace {

// The folder the reports move to or from; nothing when the catalogue is on
// files (its reports are then the REPORTS folder beside them) or the user
// cancels.
std::optional<QString> reportsFolder(const QString& caption, const Status& status)
{
    if (!ServerStore::active()) {
        ask::message(
            caption,
            QStringLiteral("The catalogue is in the files of %1, not on a server.|Its "
                           "reports are the files of its folder %2.")
                .arg(QDir::toNativeSeparators(QDir::currentPath()),
                     QDir::toNativeSeparators(QDir::current().filePath(QStringLiteral("REPORTS")))),
            MessageIcon::Warning);
        status(QStringLiteral("The catalogue is not on a server"));
        return std::nullopt;
    }
    const std::optional<QString> chosen = ask::chooseFolder(caption, QDir::homePath());
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    return QDir(*chosen).absolutePath();
}

// The reports moved between the server and the folder the user chooses, the
// outcome told in the status bar or, when they could not be, in a message.
void moveReports(const char* captionText, int (*move)(const QString&, QString*),
                 const QString& failed, const QString& done, const Status& status)
{
    const QString caption = QString::fromLatin1(captionText);
    const std::optional<QString> folder = reportsFolder(caption, status);
    if (!folder)
        return;
    const QString shown = QDir::toNativeSeparators(*folder);
    QString why = QStringLiteral("The folder cannot be made.");
    if (!QDir().mkpath(*folder) || move(*folder, &why) != NoError) {
        ask::message(caption, failed.arg(shown, why), MessageIcon::Warning);
        return;
    }
    status(done.arg(shown));
}

} // namespace

void reportsToFolder(const Status& status)
{
    moveReports(ReportsOutCaption, &exportReports,
                QStringLiteral("The reports could not be saved to %1:|%2"),
                QStringLiteral("The server's reports are saved to %1"), status);
}

void reportsFromFolder(const Status& status)
{
    moveReports(ReportsInCaption, &importReports,
                QStringLiteral("The reports of %1 could not be uploaded:|%2"),
                QStringLiteral("The reports of %1 are on the server; every station sees them"),
                status);
}

} // namespace catalogue_move

void registerCatalogueMove(WindowServices& services)
{
    auto command = [](void (*copy)(const catalogue_move::Status&)) {
        return [copy](const ProcedureStart& s) {
            return new FrameCommandWindow(s, [copy](FrameCommandWindow& w) {
                copy([&w](const QString& text) { w.showStatus(text, 15000); });
            });
        };
    };
    services.registerProcedure(QStringLiteral("COPYTOSERVER"),
                               command(&catalogue_move::copyToServer));
    services.registerProcedure(QStringLiteral("COPYTOFOLDER"),
                               command(&catalogue_move::copyToFolder));
    services.registerProcedure(QStringLiteral("REPORTSTOFOLDER"),
                               command(&catalogue_move::reportsToFolder));
    services.registerProcedure(QStringLiteral("REPORTSFROMFOLDER"),
                               command(&catalogue_move::reportsFromFolder));
}

} // namespace koral
