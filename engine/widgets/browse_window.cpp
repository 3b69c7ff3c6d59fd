#include "engine/widgets/browse_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace koral {

namespace {

class MenuQuestions : public BrowseQuestions
{
public:
    int popup(QWidget* parent, const QString& items) override
    {
        QMenu menu(parent);
        int number = 0;
        std::vector<QAction*> actions;
        for (QString item : items.split(u'|')) {
            if (item == QLatin1String("-")) {
                menu.addSeparator();
                continue;
            }
            const bool disabled = item.startsWith(u'~');
            if (disabled)
                item.remove(0, 1);
            QAction* a = menu.addAction(item);
            a->setEnabled(!disabled);
            a->setData(++number);
        }
        QAction* chosen = menu.exec(QCursor::pos());
        return chosen ? chosen->data().toInt() : 0;
    }
    void standardMessage(QWidget* parent, int number, const QString& argument) override
    {
        if (number == 35)
            QMessageBox::critical(parent, QObject::tr("Record Retrieval Error"),
                                  QObject::tr("Error reading %1.").arg(argument));
        else
            QMessageBox::warning(parent, QObject::tr("View Open Error"),
                                 QObject::tr("The filter and range limits are ignored."));
    }
};

} // namespace

BrowseQuestions& defaultBrowseQuestions()
{
    static MenuQuestions questions;
    return questions;
}

BrowseWindow::BrowseWindow(const BrowseDecl& decl, DataContext& context, FormCaller& form,
                           BrowseQuestions& questions, QWidget* parent)
    : QWidget(parent), m_list(new BrowseListControl(this)),
      m_engine(decl, context, *m_list, form, *this), m_questions(questions),
      m_tabs(new QTabBar(this)), m_timer(new QTimer(this))
{
    setWindowTitle(decl.title);
    m_list->setEngine(&m_engine);
    m_list->setColumns(m_engine.columns());
    for (const BrowseSort& s : decl.sorts)
        m_tabs->addTab(s.tab);
    m_tabs->setAccessibleName(tr("Sort order"));
    m_tabs->setVisible(decl.sorts.size() > 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { m_engine.tabSelected(tab); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    const bool anyEntry =
        std::any_of(decl.sorts.begin(), decl.sorts.end(),
                    [](const BrowseSort& s) { return s.locator == LocatorKind::Entry; });
    if (anyEntry) {
        auto* row = new QHBoxLayout;
        m_entryLabel = new QLabel(tr("&Locate:"), this);
        m_entry = new QLineEdit(this);
        m_entryLabel->setBuddy(m_entry);
        row->addWidget(m_entryLabel);
        row->addWidget(m_entry);
        layout->addLayout(row);
        connect(m_entry, &QLineEdit::returnPressed, this, [this] {
            m_engine.entryCompleted(m_entry->text());
            m_list->table()->setFocus();
        });
    }
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto add = [&](bool offered, const QString& text) {
        if (!offered)
            return static_cast<QPushButton*>(nullptr);
        QPushButton* b = new QPushButton(text, this);
        buttons->addWidget(b);
        return b;
    };
    m_select = add(decl.hasSelect, tr("&Select"));
    m_insert = add(decl.hasInsert, tr("&Insert"));
    m_change = add(decl.hasChange, tr("&Change"));
    m_delete = add(decl.hasDelete, tr("&Delete"));
    buttons->addStretch();
    m_close = add(!decl.embedded, tr("Close"));
    m_help = add(decl.hasHelp, tr("Help"));
    if (m_insert)
        connect(m_insert, &QPushButton::clicked, this, [this] { (void)m_engine.insertRecord(); });
    if (m_change)
        connect(m_change, &QPushButton::clicked, this, [this] { (void)m_engine.changeRecord(); });
    if (m_delete)
        connect(m_delete, &QPushButton::clicked, this, [this] { (void)m_engine.deleteRecord(); });
    if (m_select)
        connect(m_select, &QPushButton::clicked, this, [this] { m_engine.selectRecord(); });
    if (m_close)
        connect(m_close, &QPushButton::clicked, this, [this] { m_engine.closeButton(); });
    if (m_help)
        connect(m_help, &QPushButton::clicked, this, [this] { help(); });

    auto* status = new QHBoxLayout;
    for (QLabel*& l : m_status) {
        l = new QLabel(this);
        l->setFrameShape(QFrame::StyledPanel);
        status->addWidget(l);
    }
    m_status[0]->setAccessibleName(tr("Date"));
    m_status[1]->setAccessibleName(tr("Time"));
    layout->addLayout(status);
    connect(m_timer, &QTimer::timeout, this, [this] { m_engine.timerTick(); });
}

BrowseWindow::~BrowseWindow()
{
    if (m_engine.isOpen())
        m_engine.close();
}

QPushButton* BrowseWindow::button(const QString& text) const
{
    for (QPushButton* b : {m_select, m_insert, m_change, m_delete, m_close, m_help})
        if (b && b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

QString BrowseWindow::statusText(int part) const
{
    return m_status[part == 2 ? 1 : 0]->text();
}

bool BrowseWindow::start(int request)
{
    if (!m_engine.open(request))
        return false;
    m_started = true;
    if (m_select) {
        m_select->setVisible(m_engine.selectVisible());
        m_select->setEnabled(m_engine.selectVisible());
    }
    m_timer->start(m_engine.timerInterval() * 10);
    if (isVisible() && !m_opened) {
        m_opened = true;
        m_engine.windowOpened();
        m_list->table()->setFocus();
    }
    stateChanged();
    return true;
}

void BrowseWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started && !m_opened) {
        m_opened = true;
        m_engine.windowOpened();
        m_list->table()->setFocus();
    }
}

void BrowseWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_opened && m_engine.isOpen())
        m_engine.resized();
}

void BrowseWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_opened &&
        m_engine.isOpen())
        m_engine.gainFocus();
}

void BrowseWindow::closeEvent(QCloseEvent* event)
{
    if (m_engine.isOpen()) {
        m_timer->stop();
        const int response = m_engine.close();
        emit closed(response);
    }
    event->accept();
}

int BrowseWindow::popup(const QString& items)
{
    return m_questions.popup(this, items);
}

void BrowseWindow::standardMessage(int number, const QString& argument)
{
    m_questions.standardMessage(this, number, argument);
}

void BrowseWindow::closeWindow()
{
    if (m_closing)
        return;
    m_closing = true;
    // Closing is posted: the engine finishes the event it is handling first.
    QTimer::singleShot(0, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void BrowseWindow::bringForward()
{
    QWidget* w = parentWidget() ? parentWidget() : this;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

void BrowseWindow::stateChanged()
{
    if (m_change)
        m_change->setEnabled(m_engine.changeEnabled());
    if (m_delete)
        m_delete->setEnabled(m_engine.deleteEnabled());
    if (m_insert)
        m_insert->setEnabled(m_engine.insertEnabled());
    if (m_entry) {
        const bool entryOrder =
            m_engine.sortOrder() > 0 &&
            m_engine.decl().sorts[size_t(m_engine.sortOrder() - 1)].locator == LocatorKind::Entry;
        m_entry->setEnabled(entryOrder && m_engine.locatorEntryEnabled());
        if (entryOrder && !m_entry->hasFocus())
            m_entry->setText(m_engine.locatorValue());
    }
    m_status[0]->setText(m_engine.statusText(1));
    m_status[1]->setText(m_engine.statusText(2));
}

void BrowseWindow::help()
{
    emit helpRequested();
}

} // namespace koral
