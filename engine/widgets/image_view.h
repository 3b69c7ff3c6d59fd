#pragma once
// An image control: shows the picture file it is given, scaled to fit with
// its proportions kept, centred on the control's background. The file is
// read and decoded off the GUI thread; until it is, and whenever it cannot be
// shown (missing, unreadable, corrupt, too large), the control is an empty
// box. Giving it the file it already shows, unchanged on disk, reads nothing.
// A metafile is drawn at the control's size; a decode under way is told to
// stop when the control goes or the program ends, so no picture holds either.

#include <QDateTime>
#include <QFrame>
#include <QImage>

#include <atomic>
#include <memory>

template <typename T> class QFutureWatcher;

namespace koral {

class ImageView : public QFrame
{
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // Shows the picture of path; an empty path clears the control.
    void showFile(const QString& path);
    QString fileName() const { return m_path; }
    // The picture shown, null while empty.
    const QImage& image() const { return m_image; }
    bool isLoading() const { return m_loading; }
    QSize sizeHint() const override { return {120, 90}; }
    // Waits at most msecs for the decodes under way in every control; false
    // when some are still running.
    static bool waitForDecodes(int msecs);

signals:
    // A file given has been read: its picture is shown, or the empty box.
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finished();
    void stopDecoding();

    QString m_path;
    QDateTime m_modified;
    qint64 m_size = -1;
    QImage m_image;
    bool m_loading = false;
    QFutureWatcher<QImage>* m_watcher = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

} // namespace koral
