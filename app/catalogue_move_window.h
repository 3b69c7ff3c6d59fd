#pragma once
// Moving the catalogue between the data folder and a database server, from
// koral's File menu: COPYTOSERVER asks for the server's connection string,
// COPYTOFOLDER for a folder; each copies the whole catalogue there with a
// progress window and tells where it now is and how to start on it.
//
// The copy runs on a thread of its own (its files are its own handles) while
// the progress window, modal to the program, keeps everything painting: the
// frame takes no input until the copy has ended or been stopped.

#include "data/catalogue_move.h"

#include <atomic>
#include <functional>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace koral {

class WindowServices;

class CatalogueMoveWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* WindowName = "CATALOGUEMOVE$PROCESSWINDOW";

    // The copy the window follows: it reports through progress and stops
    // cleanly once *stop is set.
    using Copy = std::function<CatalogueMove::Result(const CatalogueMove::Progress& progress,
                                                     QString* why, const std::atomic<bool>* stop)>;

    explicit CatalogueMoveWindow(const QString& title, QWidget* parent = nullptr);

    // Shows the window, runs copy on a thread of its own until it ends,
    // closes the window and gives the copy's result.
    CatalogueMove::Result run(const Copy& copy, QString* why);

    QString fileText() const;
    int percent() const;
    QPushButton* stopButton() const { return m_stop; }

    void reject() override; // Escape and the close button stop the copy

private:
    void showProgress(const QString& file, int percent);
    void requestStop();

    QLabel* m_file;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    std::atomic<bool> m_stopRequested{false};
    bool m_running = false;
};

// The two menu commands, on the frame's own context.
namespace catalogue_move {
constexpr const char* ToServerCaption = "Copy this catalogue to a server";
constexpr const char* ToFolderCaption = "Copy the server's catalogue to a folder";
constexpr const char* ReportsOutCaption = "Save the server's reports to a folder";
constexpr const char* ReportsInCaption = "Upload reports from a folder to the server";

// Why a connection string typed for the copy cannot be taken; empty when it can.
QString connectionRefusal(const QString& connection);
// A line for the frame's status bar.
using Status = std::function<void(const QString&)>;
// Each reports its outcome through status.
void copyToServer(const Status& status);
void copyToFolder(const Status& status);
// The report files that the stations of a server's catalogue share, written
// into a folder the user chooses, or a folder's report files added to them.
void reportsToFolder(const Status& status);
void reportsFromFolder(const Status& status);
} // namespace catalogue_move

// Registers COPYTOSERVER, COPYTOFOLDER, REPORTSTOFOLDER and REPORTSFROMFOLDER.
void registerCatalogueMove(WindowServices& services);

} // namespace koral
