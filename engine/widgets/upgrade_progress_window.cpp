#include "engine/widgets/upgrade_progress_window.h"

#include <QApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace koral {

UpgradeProgressWindow::UpgradeProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_from(new QLabel(this)), m_to(new QLabel(this)),
      m_line(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ORBIT:UPDATEFILE$PROCESSWINDOW"));
    setWindowTitle(tr("Upgrading File"));
    auto* form = new QFormLayout;
    form->addRow(tr("Upgrading File From Version:"), m_from);
    form->addRow(tr("To Version:"), m_to);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_line);
    layout->addWidget(m_bar);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(tr("Progress"));
    m_line->setAccessibleName(tr("File"));
}

UpgradeProgressWindow::~UpgradeProgressWindow()
{
    if (m_followsConversions)
        KeyedFile::setConversionProgress({});
}

void UpgradeProgressWindow::attach(Upgrade& upgrade)
{
    upgrade.setProgress([this](const UpgradeProgress& p) { show(p); });
    // A file of the earlier key layout converts on its first open: the same
    // window follows it, at the file's own version.
    m_followsConversions = true;
    KeyedFile::setConversionProgress([this](const KeyConversionProgress& c) {
        const int version = Upgrade::currentVersion(c.name);
        switch (c.stage) {
        case KeyConversionProgress::Started:
            show({UpgradeProgress::Started, version, version, {}, 0});
            show({UpgradeProgress::Opened, version, version, c.name.toLower(), 0});
            break;
        case KeyConversionProgress::Copying:
            show({UpgradeProgress::Copying, version, version, c.name.toLower(), c.percent});
            break;
        case KeyConversionProgress::BuildingKeys:
            show({UpgradeProgress::BuildingKeys, version, version,
                  QStringLiteral("Building key(s)..."), 100});
            break;
        case KeyConversionProgress::Finished:
            show({UpgradeProgress::Closed, version, version, {}, 100});
            show({UpgradeProgress::Finished, version, version, {}, 100});
            break;
        }
    });
}

void UpgradeProgressWindow::show(const UpgradeProgress& p)
{
    switch (p.stage) {
    case UpgradeProgress::Started:
        if (!m_busy && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_busy = true;
        }
        return;
    case UpgradeProgress::Finished:
        if (m_busy) {
            QGuiApplication::restoreOverrideCursor();
            m_busy = false;
        }
        return;
    case UpgradeProgress::Closed:
        hide();
        return;
    case UpgradeProgress::Waiting:
        // Another station converts the file: no versions of its own to show.
        m_from->clear();
        m_to->clear();
        break;
    default:
        break;
    }
    if (p.stage != UpgradeProgress::Waiting) {
        m_from->setText(Upgrade::versionText(p.fromVersion));
        m_to->setText(Upgrade::versionText(p.toVersion));
    }
    m_line->setText(p.text);
    m_bar->setValue(p.percent);
    if (!isVisible())
        QWidget::show();
    // The conversion runs on this thread: let the window paint, but take no
    // input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString UpgradeProgressWindow::fromText() const
{
    return m_from->text();
}

QString UpgradeProgressWindow::toText() const
{
    return m_to->text();
}

QString UpgradeProgressWindow::lineText() const
{
    return m_line->text();
}

int UpgradeProgressWindow::percent() const
{
    return m_bar->value();
}

} // namespace koral
