#pragma once
// The socket a running program listens on, so that a second start on its
// data folder brings it forward: a Unix socket in a folder of the user's
// alone (see SingleStart), answering only a peer of the same user. A peer
// sends one line, one of three fixed requests: come forward, open the item
// with an ID, or read a file's records anew after another process wrote
// them. Whatever else arrives is ignored.

#include "startup/instance_request.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace koral {

class InstanceSocket : public QObject
{
    Q_OBJECT
public:
    InstanceSocket() = default;
    ~InstanceSocket() override;

    // Listens at path, in place of whatever socket was left there; false
    // when it cannot.
    bool listen(const QString& path);
    // Asks the program listening at path to come forward: true when one of
    // the same user took the request. Waits at most timeoutMs for each step.
    static bool bringForward(const QString& path, int timeoutMs = 1000);
    // The same, to come forward with the form of the item with this ID.
    static bool openItem(const QString& path, const QString& id, int timeoutMs = 1000);
    // Tells the program that another process wrote records of the file.
    static bool tellWritten(const QString& path, const QString& file, int timeoutMs = 1000);

signals:
    // A program of the same user asked this one to come forward.
    void forwardAsked();
    void openItemAsked(const QString& id);
    void writtenElsewhere(const QString& file);

private:
    void accept();
    static bool ask(const QString& path, const InstanceRequest& request, int timeoutMs);

    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace koral
