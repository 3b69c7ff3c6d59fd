#pragma once
// A paint device that keeps what is drawn on it instead of drawing it: the
// texts with their fonts, baselines and widths, and the lines, in the
// device's pixels. Reports painted onto it read back as what their pages show.

#include <climits>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QSize>
#include <QString>
#include <QTextItem>
#include <vector>

namespace koral::test {

struct RecordedText
{
    QPointF at; // start of the baseline
    double width = 0;
    QString text;
    QFont font;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({p, item.width(), item.text(), item.font()});
    }
    void drawLines(const QLineF* drawn, int count) override
    {
        lines.insert(lines.end(), drawn, drawn + count);
    }
    void drawRects(const QRectF*, int) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordedText> texts;
    std::vector<QLineF> lines;
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(QSize pixels, int dotsPerInch) : m_pixels(pixels), m_dpi(dotsPerInch) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingEngine& recorded() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_pixels.width();
        case PdmHeight:
            return m_pixels.height();
        case PdmWidthMM:
            return qRound(m_pixels.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return qRound(m_pixels.height() * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_pixels;
    int m_dpi;
    mutable RecordingEngine m_engine;
};

} // namespace koral::test
