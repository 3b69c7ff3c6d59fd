#include "engine/widgets/secret_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace koral {

namespace {

// Whether the clipboard still holds this secret as copied.
bool holds(const QString& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QLatin1String(SecretClipboard::HintType)) &&
           data->text() == text;
}

QString& copied()
{
    static QString text;
    return text;
}

} // namespace

void SecretClipboard::copy(const QString& text, int clearAfterMillis)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QLatin1String(HintType), HintSecret);
    clipboard->setMimeData(data);
    static const bool atExit = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &SecretClipboard::clear);
        return true;
    }();
    Q_UNUSED(atExit);
    copied() = text;
    // Cleared after a while, even when the window has closed by then.
    QTimer::singleShot(clearAfterMillis, clipboard, [text] {
        if (holds(text))
            QGuiApplication::clipboard()->clear();
    });
}

void SecretClipboard::clear()
{
    if (!copied().isEmpty() && holds(copied()))
        QGuiApplication::clipboard()->clear();
    copied().clear();
}

} // namespace koral
