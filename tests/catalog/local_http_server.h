#pragma once
// A small HTTP server on 127.0.0.1 for the link checks, run in the test's own
// process. Paths: /ok 200, /moved 301 to /ok, /missing 404, /error 500,
// /slow never answers, /loop-a and /loop-b redirect to each other, /nohead
// refuses HEAD (405) and answers GET with 200, /to-file redirects to a
// local file, /301, /302, /303, /307 and /308 send to /ok with that status,
// /to?URL sends to URL (302), /drip?N answers after a pause by sending to
// /drip?N+1, for ever. Requests on one connection are answered in turn;
// other queries are ignored.

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace koral::test {

class LocalHttpServer : public QTcpServer
{
public:
    explicit LocalHttpServer(const QHostAddress& address = QHostAddress::LocalHost)
    {
        listen(address, 0);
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
        return QStringLiteral("http://%1:%2%3")
            .arg(serverAddress().toString())
            .arg(serverPort())
            .arg(QLatin1String(path));
    }
    // The pause before each answer of /drip.
    int dripMs = 200;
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
            const QByteArray query = target.mid(path.size() + 1);
            if (path == "/slow")
                continue;
            if (path == "/drip") {
                const QByteArray next = "/drip?" + QByteArray::number(query.toInt() + 1);
                QTimer::singleShot(dripMs, s, [s, next] { s->write(redirect(302, next)); });
                continue;
            }
            if (path == "/to") {
                s->write(redirect(302, QByteArray::fromPercentEncoding(query)));
                continue;
            }
            s->write(answer(method, path));
        }
    }
    static QByteArray redirect(int status, const QByteArray& location)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Reason\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\n\r\n";
    }
    static QByteArray answer(const QByteArray& method, const QByteArray& path)
    {
        for (const char* code : {"301", "302", "303", "307", "308"})
            if (path == QByteArray("/") + code)
                return redirect(QByteArray(code).toInt(), "/ok");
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
