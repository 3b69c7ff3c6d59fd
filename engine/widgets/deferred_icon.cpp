#include "engine/widgets/deferred_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QMap>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>
#include <tuple>

namespace koral {

namespace {

// The drawing is read once, when first needed, and each size and mode is
// drawn once: as the toolkit's own engine for such files draws them (the
// drawing scaled into the size keeping its shape; other modes than Normal
// made by the style from the Normal one), without reading the file again for
// every size and mode.
class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(QString fileName) : m_fileName(std::move(fileName)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const auto key = std::make_tuple(size.width(), size.height(), int(mode));
        if (const auto drawn = m_drawn.constFind(key); drawn != m_drawn.constEnd())
            return *drawn;
        QPixmap made;
        const QSize fitted = actualSize(size, mode, QIcon::Off);
        if (!fitted.isEmpty()) {
            if (mode == QIcon::Normal) {
                QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
                image.fill(0x00000000);
                QPainter painter(&image);
                renderer()->render(&painter);
                painter.end();
                made = QPixmap::fromImage(image);
            } else {
                made = pixmap(size, QIcon::Normal, QIcon::Off);
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                made = QApplication::style()->generatedIconPixmap(mode, made, &option);
            }
        }
        m_drawn.insert(key, made);
        return made;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (!renderer()->isValid())
            return {};
        QSize fitted = renderer()->defaultSize();
        if (!fitted.isNull())
            fitted.scale(size, Qt::KeepAspectRatio);
        return fitted.isEmpty() ? QSize() : fitted;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return !renderer()->isValid(); }
    QString key() const override { return QStringLiteral("deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(m_fileName); }

private:
    QSvgRenderer* renderer()
    {
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_fileName);
        return m_renderer.get();
    }

    QString m_fileName;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QMap<std::tuple<int, int, int>, QPixmap> m_drawn;
};

} // namespace

QIcon deferredIcon(const QString& fileName)
{
    return QIcon(new DeferredIconEngine(fileName));
}

} // namespace koral
