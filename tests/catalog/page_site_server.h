#pragma once
// A small web site on 127.0.0.1 for the page copies, run in the test's own
// process: each path answers with the status, type, body and Location given
// to it; a path marked held answers only after holdMs, and one marked silent
// never. Every request is noted with its headers; the most requests under
// way at once (received, not yet answered) are counted.

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace koral::test {

class PageSiteServer : public QTcpServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray type = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray location;
        bool held = false;
        bool silent = false;
    };

    PageSiteServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    ~PageSiteServer() override
    {
        for (QTcpSocket* s : findChildren<QTcpSocket*>()) {
            s->disconnect();
            delete s;
        }
    }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }
    void set(const QByteArray& path, Answer a) { m_answers.insert(path, std::move(a)); }
    void page(const QByteArray& path, const QByteArray& body, const QByteArray& type = "text/html")
    {
        Answer a;
        a.body = body;
        a.type = type;
        set(path, a);
    }

    int holdMs = 50;
    QList<QByteArray> paths;                 // in the order asked
    QHash<QByteArray, QByteArray> userAgent; // by path
    int underWay = 0;
    int mostUnderWay = 0;

private:
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;

    void serve(QTcpSocket* s)
    {
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            const QByteArray path = lines.value(0).split(' ').value(1);
            paths << path;
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("user-agent:"))
                    userAgent[path] = l.mid(11).trimmed();
            const auto it = m_answers.constFind(path);
            Answer a = it == m_answers.constEnd() ? Answer{404, "text/plain", "missing", {}} : *it;
            if (a.silent)
                continue;
            mostUnderWay = std::max(mostUnderWay, ++underWay);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Reason\r\n";
            if (!a.location.isEmpty())
                out += "Location: " + a.location + "\r\n";
            out += "Content-Type: " + a.type +
                   "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body;
            QTimer::singleShot(a.held ? holdMs : 0, s, [this, s, out] {
                --underWay;
                s->write(out);
            });
        }
    }
};

} // namespace koral::test
