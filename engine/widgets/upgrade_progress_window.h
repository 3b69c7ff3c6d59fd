#pragma once
// The process window of the data-file upgrade: the versions, the file name
// (later "Building key(s)..."), and a progress bar, fed by the upgrade's
// progress callback. It also shows the busy cursor while the upgrade runs.

#include "data/upgrade.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace koral {

class UpgradeProgressWindow : public QWidget
{
    Q_OBJECT

public:
    explicit UpgradeProgressWindow(QWidget* parent = nullptr);
    ~UpgradeProgressWindow() override;

    // Connects the window to an upgrade: it opens with a conversion, follows
    // it, and closes at its end. It follows the conversion of files of the
    // earlier key layout in the same way.
    void attach(Upgrade& upgrade);
    void show(const UpgradeProgress& progress);

    QString fromText() const;
    QString toText() const;
    QString lineText() const;
    int percent() const;

private:
    QLabel* m_from;
    QLabel* m_to;
    QLabel* m_line;
    QProgressBar* m_bar;
    bool m_busy = false;
    bool m_followsConversions = false;
};

} // namespace koral
