#include "engine/widgets/tree_window.h"

#include "engine/ask.h"
#include "engine/widgets/dialog_units.h"

#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace koral {

TreeWindow::TreeWindow(const ProcedureStart& start, const TreeDecl& decl, CountedOpen& opener,
                       QWidget* parent)
    : EngineWindow(start, parent), m_tree(new TreeListControl(this)),
      m_engine(decl, context().data(), opener, *m_tree, *this)
{
    setWindowTitle(decl.title);
    setWindowIcon(QIcon(decl.icon.isEmpty() ? QStringLiteral(":/icons/tree.svg") : decl.icon));
    resize(sizeHint());
    m_tree->setEngine(&m_engine);
    m_tree->setListName(decl.title);

    // From the top: the legend, then the tree beside a column of hints and
    // buttons, then the status bar.
    int y = 4;
    if (!decl.legend.isEmpty()) {
        m_legend = new QLabel(decl.legend, this);
        DialogUnits::place(m_legend, 4, y, WidthUnits - 8, 10);
        y += 12;
    }
    constexpr int Side = 84;
    const int treeWidth = WidthUnits - Side - 12;
    const int bottom = HeightUnits - 20;
    DialogUnits::place(m_tree, 4, y, treeWidth, bottom - y);
    setControl(TreeControlNumber, m_tree);

    const int sideX = 4 + treeWidth + 4;
    int sy = y;
    for (const QString& hint : decl.hints) {
        auto* l = new QLabel(hint, this);
        DialogUnits::place(l, sideX, sy, Side, 9);
        sy += 9;
        m_hints << l;
    }
    sy += 4;
    const QStringList texts{tr("&Insert"),     decl.changeText,     tr("&Delete"),
                            tr("&Expand All"), tr("Co&ntract All"), tr("Cancel")};
    const char* icons[] = {":/icons/insert.svg",
                           ":/icons/change.svg",
                           ":/icons/delete.svg",
                           nullptr,
                           nullptr,
                           nullptr};
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QPushButton(texts[i], this);
        if (icons[i])
            b->setIcon(QIcon(QString::fromLatin1(icons[i])));
        DialogUnits::place(b, sideX, sy, Side, 14);
        sy += i == 2 || i == 4 ? 20 : 16;
        setControl(InsertControl + i, b); // a click becomes the button's accepted event
        m_buttons << b;
    }
    closeOnEscape(m_buttons.last());

    m_status.place(this, WidthUnits, HeightUnits);

    m_engine.open(request());
    // The window opens at its first size, which is also its smallest.
    setMinimumSize(sizeHint());
    startResizerAndTimer(1, m_engine.timerInterval());
    stateChanged();
}

TreeWindow::~TreeWindow()
{
    if (m_engine.isOpen())
        m_engine.close();
}

QSize TreeWindow::sizeHint() const
{
    const DialogUnits units(font());
    return {units.toPixelsX(WidthUnits), units.toPixelsY(HeightUnits)};
}

QPushButton* TreeWindow::button(const QString& text) const
{
    for (QPushButton* b : m_buttons)
        if (b->text().remove(u'&').trimmed() == text)
            return b;
    return nullptr;
}

QStringList TreeWindow::hintTexts() const
{
    QStringList s;
    for (QLabel* l : m_hints)
        s << l->text();
    return s;
}

void TreeWindow::engineOpened()
{
    m_engine.windowOpened();
    update();
    m_tree->setFocus();
}

void TreeWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Accepted)
        accepted(control);
    EngineWindow::handleWindowEvent(event, control);
}

void TreeWindow::accepted(int control)
{
    if (!m_engine.isOpen() || isWaiting())
        return;
    switch (control) {
    case InsertControl:
        (void)m_engine.insertRecord();
        break;
    case ChangeControl:
        (void)m_engine.changeRecord();
        break;
    case DeleteControl:
        (void)m_engine.deleteRecord();
        break;
    case ExpandAllControl:
        m_engine.expandAll();
        break;
    case ContractAllControl:
        m_engine.contractAll();
        break;
    case CancelControl:
        m_engine.closeButton();
        break;
    default:
        if (isBrowseButton(control))
            m_engine.toolbarPressed(control);
        break;
    }
}

void TreeWindow::changeEvent(QEvent* event)
{
    EngineWindow::changeEvent(event);
    // Regaining the focus (a form of this window closed, or a second start
    // brought it forward) rebuilds the tree around the highlighted row.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_opened &&
        m_engine.isOpen() && !isWaiting())
        m_engine.gainFocus();
}

int TreeWindow::popup(const QString& items)
{
    return ask::popup(items, QCursor::pos());
}

void TreeWindow::requestClose()
{
    post(WindowEvent::CloseWindow);
}

void TreeWindow::stateChanged()
{
    m_status.show(m_engine);
    notifyBrowseButtonsChanged();
}

QCoro::Task<FormResult> TreeWindow::callForm(const QString& procedure, int request)
{
    if (procedure.isEmpty() || !m_hasServices)
        co_return FormResult{};
    const int response = co_await call(procedure, request);
    co_return FormResult{response, GlobalCodes::navigation};
}

void TreeWindow::activate()
{
    if (!isActiveWindow() || isMinimized())
        bringForward();
    update();
}

void TreeWindow::help()
{
    emit helpRequested();
}

bool TreeWindow::isBrowseButtonEnabled(int id) const
{
    if (m_engine.toolbarMode() != 3 || !m_engine.isOpen() || isWaiting())
        return false;
    const auto states = m_engine.toolbarStates();
    const ToolbarButtonState* s = toolbarState(states, id);
    return s && s->enabled;
}

QString TreeWindow::browseButtonText(int id) const
{
    if (m_engine.toolbarMode() != 3)
        return {};
    const auto states = m_engine.toolbarStates();
    const ToolbarButtonState* s = toolbarState(states, id);
    return s ? s->tooltip : QString();
}

} // namespace koral
