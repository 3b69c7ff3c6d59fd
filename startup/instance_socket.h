#pragma once
// The socket a running program listens on, so that a second start on its
// data folder brings it forward: a Unix socket in a folder of the user's
// alone (see SingleStart), answering only a peer of the same user.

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

signals:
    // A program of the same user asked this one to come forward.
    void forwardAsked();

private:
    void accept();

    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace koral
