#include "engine/widgets/image_view.h"

#include "engine/image_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace koral {

namespace {

// Pictures are decoded here, a few at a time, never on the GUI thread. The
// pool goes with the application, once the decodes under way are done.
QThreadPool& decoders()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

} // namespace

ImageView::ImageView(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &ImageView::stopDecoding);
}

bool ImageView::waitForDecodes(int msecs)
{
    return decoders().waitForDone(msecs);
}

void ImageView::stopDecoding()
{
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
}

ImageView::~ImageView()
{
    // A decode under way is told to stop; nobody waits for it.
    stopDecoding();
    if (m_watcher)
        m_watcher->disconnect(this);
}

void ImageView::showFile(const QString& given)
{
    const QString path = given.trimmed();
    const QFileInfo info(path);
    const QDateTime modified = path.isEmpty() ? QDateTime() : info.lastModified();
    const qint64 size = path.isEmpty() || !info.exists() ? -1 : info.size();
    if (path == m_path && modified == m_modified && size == m_size)
        return;
    m_path = path;
    m_modified = modified;
    m_size = size;
    if (m_watcher) {
        // A later file replaces one still being read: it stops, its result is dropped.
        stopDecoding();
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_image = {};
    update();
    if (path.isEmpty() || size < 0) {
        m_loading = false;
        emit loaded();
        return;
    }
    m_loading = true;
    auto promise = std::make_shared<QPromise<QImage>>();
    m_watcher = new QFutureWatcher<QImage>(this);
    connect(m_watcher, &QFutureWatcher<QImage>::finished, this, &ImageView::finished);
    m_watcher->setFuture(promise->future());
    promise->start();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    ImageLimits limits;
    // The box the picture will fill; before the control is laid out, its hint.
    limits.box =
        contentsRect().adjusted(2, 2, -2, -2).size().expandedTo(sizeHint()) * devicePixelRatioF();
    limits.stop = m_stop.get();
    decoders().start([promise, path, limits, stop = m_stop] {
        promise->addResult(ImageLoader::load(path, limits));
        promise->finish();
    });
}

void ImageView::finished()
{
    QFuture<QImage> future = m_watcher->future();
    m_image = future.resultCount() > 0 ? future.result() : QImage();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_stop.reset();
    m_loading = false;
    update();
    emit loaded();
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    const QRect room = contentsRect().adjusted(2, 2, -2, -2);
    if (room.isEmpty())
        return;
    QSize size = m_image.size();
    size.scale(room.size(), Qt::KeepAspectRatio);
    const QRect target(room.x() + (room.width() - size.width()) / 2,
                       room.y() + (room.height() - size.height()) / 2, size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

} // namespace koral
