#pragma once
// A small HTTP server on 127.0.0.1 for the link checks, run in the test's own
// process. Paths: /ok 200, /moved 301 to /ok, /missing 404, /error 500,
// /slow never answers, /loop-a and /loop-b redirect to each other, /nohead
// refuses HEAD (405) and answers GET with 200, /to-file redirects to a
// local file. Requests on one connection
// are answered in turn; a query is ignored.

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace koral::test {

class LocalHttpServer : public QTcpServer
{
public:
    LocalHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                ++m_open;
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    --m_open;
                    m_buffers.remove(s);
                    s->deleteLater();
                });
            }
        });
    }
    ~LocalHttpServer() override
    {
        for (QTcpSocket* s : findChildren<QTcpSocket*>()) {
            s->disconnect();
            delete s;
        }
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }
    // "HEAD /ok" for every request read, in order.
    QStringList requests;
    int openConnections() const { return m_open; }

private:
    int m_open = 0;

    void serve(QTcpSocket* s)
    {
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
            buffer.remove(0, end + 4);
            const QByteArray method = line.value(0), target = line.value(1);
            const QByteArray path =
                target.contains('?') ? target.left(target.indexOf('?')) : target;
            requests << QString::fromLatin1(method + ' ' + target);
            if (path == "/slow")
                continue;
            s->write(answer(method, path));
        }
    }
    static QByteArray answer(const QByteArray& method, const QByteArray& path)
    {
        int status = 404;
        QByteArray location;
        if (path == "/ok" || (path == "/nohead" && method == "GET"))
            status = 200;
        else if (path == "/nohead")
            status = 405;
        else if (path == "/moved")
            status = 301, location = "/ok";
        else if (path == "/loop-a")
            status = 302, location = "/loop-b";
        else if (path == "/loop-b")
            status = 302, location = "/loop-a";
        else if (path == "/to-file")
            status = 302, location = "file:///etc/hostname";
        else if (path == "/error")
            status = 500;
        const QByteArray body = method == "HEAD" ? QByteArray() : QByteArray("body\n");
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Reason\r\n";
        if (!location.isEmpty())
            out += "Location: " + location + "\r\n";
        out += "Content-Length: " + QByteArray::number(method == "HEAD" ? 5 : body.size()) +
               "\r\n\r\n" + body;
        return out;
    }
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace koral::test
