#include "engine/widgets/browse_window.h"

#include "engine/ask.h"
#include "engine/picture.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/memo_edit.h"
#include "engine/widgets/widget_resizer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

namespace koral {

namespace {
const QEvent::Type memoFillEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

BrowseWindow::BrowseWindow(const ProcedureStart& start, const BrowseDecl& decl, CountedOpen& opener,
                           FormCaller* form, QWidget* parent)
    : EngineWindow(start, parent), m_list(new BrowseListControl(this)),
      m_engine(decl, context().data(), opener, *m_list,
               form ? *form : static_cast<FormCaller&>(*this), *this),
      m_tabs(new QTabBar(this))
{
    setWindowTitle(decl.title);
    // Boxes for the highlighted row and fixed texts lie between the list and
    // the buttons; a row of the procedure's own buttons above the record
    // buttons. The window is taller by what they take.
    constexpr int DetailHeight = 12, MemoHeight = 24, TextHeight = 10, OwnRowHeight = 16;
    constexpr int ButtonWidth = 44, ButtonHeight = 14, Spacing = 4;
    const DialogUnits units(font());
    // Each own button as wide as its text needs; those of one tab only take
    // the places of those of another.
    std::vector<int> ownWidths, ownOffsets;
    int ownRowWidth = 0;
    {
        int common = 0;
        std::map<int, int> perTab;
        for (const BrowseOwnButtonDecl& b : decl.buttons) {
            const int text = QFontMetrics(font()).horizontalAdvance(QString(b.text).remove(u'&'));
            const int w =
                std::max(ButtonWidth, (text * 4 + units.baseWidth() - 1) / units.baseWidth() + 8 +
                                          (b.icon.isEmpty() ? 0 : 12));
            ownWidths.push_back(w);
            int& at = b.tab == 0 ? common : perTab[b.tab];
            ownOffsets.push_back(b.tab == 0 ? at : -1 - at);
            at += w + Spacing;
        }
        int widestTab = 0;
        for (const auto& [tab, width] : perTab)
            widestTab = std::max(widestTab, width);
        for (int& o : ownOffsets)
            if (o < 0)
                o = common + (-1 - o);
        ownRowWidth = common + widestTab;
    }
    const int recordButtons =
        int(decl.hasSelect) + int(decl.hasInsert) + int(decl.hasChange) + int(decl.hasDelete);
    const int closeButtons = int(!decl.embedded) + int(decl.hasHelp);
    // The own buttons follow the record buttons in their row where they fit,
    // otherwise they have a row of their own above it.
    const bool ownRow =
        !decl.buttons.empty() && 4 + recordButtons * (ButtonWidth + Spacing) + ownRowWidth >
                                     WidthUnits - 4 - closeButtons * (ButtonWidth + Spacing);
    int extra = ownRow ? OwnRowHeight : 0;
    for (const BrowseDetailDecl& d : decl.details)
        extra += (d.memo ? MemoHeight : DetailHeight) + 2;
    // The fixed texts on as many lines as they need across the window.
    const QString legendText = decl.texts.join(QStringLiteral("   "));
    const int legendLines = decl.texts.isEmpty()
                                ? 0
                                : 1 + QFontMetrics(font()).horizontalAdvance(legendText) /
                                          std::max(1, units.toPixelsX(WidthUnits - 8) - 8);
    if (legendLines > 0)
        extra += legendLines * TextHeight + 2;
    m_heightUnits = HeightUnits + extra;
    resize(sizeHint());

    m_list->setEngine(&m_engine);
    m_list->setColumns(m_engine.columns());
    // Screen readers name the list after its window.
    m_list->setListName(decl.title);
    for (const BrowseSort& s : decl.sorts)
        m_tabs->addTab(s.tab);
    m_tabs->setAccessibleName(tr("Sort order"));
    m_tabs->setExpanding(false); // tabs as wide as their captions, as on a sheet
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { m_engine.tabSelected(tab); });

    // Controls in dialog units, from the top: the sheet's tabs (shown for a
    // single order too, which names what the list shows), locator entry,
    // list, buttons, status bar. Lists embedded in a form leave the tab and
    // the status bar to the form around them.
    const auto unitsY = [&](int pixels) {
        return (pixels * 8 + units.baseHeight() - 1) / units.baseHeight();
    };
    int y = 4;
    // A single order without a name (a quick list) has no sheet of tabs.
    const bool unnamedOrder = decl.sorts.size() == 1 && decl.sorts.front().tab.isEmpty();
    if (decl.embedded || unnamedOrder) {
        // The form's own tab names the list already.
        m_tabs->hide();
    } else {
        const int tabsHeight = std::max(14, unitsY(m_tabs->sizeHint().height()));
        DialogUnits::place(m_tabs, 4, y, WidthUnits - 8, tabsHeight);
        y += tabsHeight + 2;
    }
    const bool anyEntry =
        std::any_of(decl.sorts.begin(), decl.sorts.end(),
                    [](const BrowseSort& s) { return s.locator == LocatorKind::Entry; });
    if (anyEntry) {
        m_entryLabel = new QLabel(tr("&Locate:"), this);
        m_entry = new QLineEdit(this);
        m_entry->setAccessibleName(tr("Locate"));
        m_entryLabel->setBuddy(m_entry);
        DialogUnits::place(m_entryLabel, 4, y + 2, 48, 10);
        DialogUnits::place(m_entry, 54, y, 160, 12);
        y += 16;
        // Completed by Enter or by leaving it: the list locates on what was
        // typed. After Enter the list has the focus; Tab goes on where it
        // was sent.
        connect(m_entry, &QLineEdit::editingFinished, this, [this] {
            const bool stays = m_entry->hasFocus();
            m_engine.entryCompleted(m_entry->text());
            if (stays)
                m_list->table()->setFocus();
        });
    }
    const int statusHeight = decl.embedded ? 0 : 16;
    const int buttonsY = m_heightUnits - 18 - statusHeight;
    const int ownY = buttonsY - (ownRow ? OwnRowHeight : 0);
    const int listBottom = ownY - (extra - (ownRow ? OwnRowHeight : 0));
    if (decl.imageField.isEmpty()) {
        DialogUnits::place(m_list, 4, y, WidthUnits - 8, listBottom - 4 - y);
    } else {
        // The picture of the highlighted row's file: before the list in a
        // window of its own, beside it in a form.
        constexpr int ImageWidth = 100;
        m_image = new ImageView(this);
        m_image->setAccessibleName(tr("Image"));
        const int listWidth = WidthUnits - 8 - ImageWidth - 4;
        const int height = listBottom - 4 - y;
        DialogUnits::place(m_image, decl.embedded ? 4 + listWidth + 4 : 4, y, ImageWidth, height);
        DialogUnits::place(m_list, decl.embedded ? 4 : 4 + ImageWidth + 4, y, listWidth, height);
    }
    setControl(ListControlNumber, m_list);
    if (!decl.listHelp.isEmpty())
        m_list->setStatusTip(decl.listHelp);
    int detailY = listBottom;
    if (legendLines > 0) {
        auto* legend = new QLabel(legendText, this);
        legend->setWordWrap(legendLines > 1);
        DialogUnits::place(legend, 4, detailY, WidthUnits - 8, legendLines * TextHeight);
        detailY += legendLines * TextHeight + 2;
    }
    for (const BrowseDetailDecl& d : decl.details) {
        const int h = d.memo ? MemoHeight : DetailHeight;
        int x = 4;
        QLabel* prompt = nullptr;
        if (!d.prompt.isEmpty()) {
            prompt = new QLabel(d.prompt, this);
            DialogUnits::place(prompt, 4, detailY + 2, 40, 10);
            x = 46;
        }
        m_detailPrompts << prompt;
        QWidget* box;
        if (d.memo) {
            auto* memo = new MemoEdit(this);
            memo->setReadOnly(true);
            box = memo;
        } else {
            auto* line = new QLineEdit(this);
            line->setReadOnly(d.locates == 0);
            if (d.locates > 0) {
                const int sort = d.locates;
                connect(line, &QLineEdit::editingFinished, this, [this, line, sort] {
                    if (!line->isModified())
                        return;
                    line->setModified(false);
                    const bool stays = line->hasFocus();
                    m_engine.detailCompleted(sort, line->text());
                    if (stays)
                        m_list->table()->setFocus();
                });
            }
            box = line;
        }
        box->setAccessibleName(d.prompt.isEmpty() ? d.field : d.prompt);
        DialogUnits::place(box, x, detailY, WidthUnits - 4 - x, h);
        m_details << box;
        m_memoWanted << QString();
        m_memoGiven << QString();
        detailY += h + 2;
    }

    auto add = [&](bool offered, const QString& text, int control) {
        if (!offered)
            return static_cast<QPushButton*>(nullptr);
        auto* b = new QPushButton(text, this);
        setControl(control, b); // a click becomes the button's accepted event
        return b;
    };
    m_select = add(decl.hasSelect, tr("&Select"), SelectControl);
    m_insert = add(decl.hasInsert, tr("&Insert"), InsertControl);
    m_change = add(decl.hasChange, tr("&Change"), ChangeControl);
    m_delete = add(decl.hasDelete, tr("&Delete"), DeleteControl);
    m_close = add(!decl.embedded, tr("Close"), CloseControl);
    m_help = add(decl.hasHelp, tr("Help"), HelpControl);
    closeOnEscape(m_close);
    for (size_t i = 0; i < decl.buttons.size(); ++i) {
        QPushButton* b = add(true, decl.buttons[i].text, OwnButtonControl + int(i));
        b->setToolTip(decl.buttons[i].tip);
        if (!decl.buttons[i].icon.isEmpty())
            b->setIcon(QIcon(decl.buttons[i].icon));
        b->setAccessibleName(decl.buttons[i].tip);
        b->setStatusTip(decl.buttons[i].help.isEmpty() ? decl.buttons[i].tip
                                                       : decl.buttons[i].help);
        m_own << b;
    }

    if (!decl.embedded)
        m_status.place(this, WidthUnits, m_heightUnits);

    m_engine.open(request());
    if (m_select) {
        m_select->setVisible(m_engine.selectVisible());
        m_select->setEnabled(m_engine.selectVisible());
    }
    // The button row: the record buttons and the procedure's own from the
    // left, Close and Help at the right, with the usual spacing and no gap
    // where a hidden button would be.
    int x = 4;
    for (QPushButton* b : {m_select, m_insert, m_change, m_delete}) {
        if (b && !b->isHidden()) {
            DialogUnits::place(b, x, buttonsY, ButtonWidth, ButtonHeight);
            x += ButtonWidth + Spacing;
        }
    }
    const int ownX = ownRow ? 4 : x;
    for (int i = 0; i < m_own.size(); ++i)
        DialogUnits::place(m_own[i], ownX + ownOffsets[size_t(i)], ownY, ownWidths[size_t(i)],
                           ButtonHeight);
    int right = WidthUnits - 4;
    for (QPushButton* b : {m_help, m_close}) {
        if (b) {
            right -= ButtonWidth;
            DialogUnits::place(b, right, buttonsY, ButtonWidth, ButtonHeight);
            right -= Spacing;
        }
    }

    // The controls are recorded as the window opens and rescaled on resize.
    startResizerAndTimer(decl.resizeMode, m_engine.timerInterval());
    stateChanged();
}

BrowseWindow::~BrowseWindow()
{
    if (m_engine.isOpen())
        m_engine.close();
}

QSize BrowseWindow::sizeHint() const
{
    const DialogUnits units(font());
    return {units.toPixelsX(WidthUnits), units.toPixelsY(m_heightUnits)};
}

QPushButton* BrowseWindow::button(const QString& text) const
{
    for (QPushButton* b : {m_select, m_insert, m_change, m_delete, m_close, m_help})
        if (b && b->text().remove(u'&') == text)
            return b;
    for (QPushButton* b : m_own)
        if (b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

void BrowseWindow::engineOpened()
{
    m_engine.windowOpened();
    m_firstRefresh.start();
    m_list->table()->setFocus();
}

void BrowseWindow::handleWindowEvent(WindowEvent event, int control)
{
    switch (event) {
    case WindowEvent::Resized:
        m_resizePending = false;
        if (m_opened && m_engine.isOpen())
            m_engine.resized();
        break;
    case WindowEvent::NewSelection:
        if (control == ListControlNumber)
            m_engine.selectionEvent();
        break;
    case WindowEvent::Accepted:
        accepted(control);
        break;
    default:
        break;
    }
    EngineWindow::handleWindowEvent(event, control);
}

void BrowseWindow::accepted(int control)
{
    if (!m_engine.isOpen())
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
    case SelectControl:
        m_engine.selectRecord();
        break;
    case CloseControl:
        m_engine.closeButton();
        break;
    case HelpControl:
        help();
        break;
    default:
        if (isBrowseButton(control)) {
            m_engine.toolbarPressed(control);
        } else if (control >= OwnButtonControl && control < OwnButtonControl + m_own.size()) {
            const BrowseOwnButtonDecl& b =
                m_engine.decl().buttons[size_t(control - OwnButtonControl)];
            if (!isWaiting())
                (void)ownButton(b);
        }
        break;
    }
}

QCoro::Task<> BrowseWindow::ownButton(const BrowseOwnButtonDecl& b)
{
    if (b.action)
        b.action(m_engine);
    if (b.starts.isEmpty() && b.looksUp.isEmpty())
        co_return;
    m_engine.beforeOwnCall();
    if (!b.starts.isEmpty() && m_hasServices)
        start(b.starts);
    if (!b.looksUp.isEmpty() && m_hasServices) {
        QPointer<BrowseWindow> self(this);
        co_await call(b.looksUp, GlobalCodes::SelectRecord);
        if (!self || !m_engine.isOpen())
            co_return;
    }
    m_engine.afterOwnCall();
}

QString BrowseWindow::detailText(int index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_details.value(index)))
        return line->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_details.value(index)))
        return memo->toPlainText();
    return {};
}

void BrowseWindow::showDetails()
{
    const int tab = m_engine.sortOrder();
    const auto& details = m_engine.decl().details;
    for (int i = 0; i < m_details.size(); ++i) {
        const BrowseDetailDecl& d = details[size_t(i)];
        const bool shown = d.tabs.isEmpty() || d.tabs.contains(tab);
        m_details[i]->setVisible(shown);
        if (QLabel* prompt = m_detailPrompts.value(i))
            prompt->setVisible(shown);
        // What the user is typing into a locating box stays until completed.
        if (auto* line = qobject_cast<QLineEdit*>(m_details[i]);
            line && d.locates > 0 && line->hasFocus() && line->isModified())
            continue;
        const QVariant value = m_engine.queue().empty() ? QVariant() : m_engine.fieldValue(d.field);
        const QString text = !value.isValid()      ? QString()
                             : d.picture.isEmpty() ? value.toString().trimmed()
                                                   : Picture::format(d.picture, value).trimmed();
        if (auto* line = qobject_cast<QLineEdit*>(m_details[i])) {
            if (line->text() != text) {
                line->setText(text);
                line->setCursorPosition(0); // a long URL shows its start
            }
        } else if (m_memoWanted[i] != text) {
            // Laying out a memo's text costs more than the page's rows: it is
            // filled after the page's paint, posted below the repaint's
            // priority so that the list shows first.
            m_memoWanted[i] = text;
            if (!m_memoFillPosted) {
                m_memoFillPosted = true;
                QCoreApplication::postEvent(this, new QEvent(memoFillEvent),
                                            Qt::LowEventPriority - 1);
            }
        }
    }
}

void BrowseWindow::customEvent(QEvent* event)
{
    if (event->type() != memoFillEvent) {
        EngineWindow::customEvent(event);
        return;
    }
    m_memoFillPosted = false;
    for (int i = 0; i < m_details.size(); ++i)
        if (auto* memo = qobject_cast<QPlainTextEdit*>(m_details[i]);
            memo && m_memoGiven[i] != m_memoWanted[i]) {
            memo->setPlainText(m_memoWanted[i]);
            m_memoGiven[i] = m_memoWanted[i];
        }
}

void BrowseWindow::resizeEvent(QResizeEvent* event)
{
    EngineWindow::resizeEvent(event);
    // The page is refilled once the new size is laid out (a maximise or a
    // restore resizes in several steps), with the rows that fit then.
    if (m_opened && m_engine.isOpen() && !m_resizePending) {
        m_resizePending = true;
        post(WindowEvent::Resized);
    }
}

void BrowseWindow::changeEvent(QEvent* event)
{
    EngineWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_opened ||
        !m_engine.isOpen())
        return;
    // The window's activation as it opens finds the page of the first
    // refresh just read: it is not read again.
    const bool justOpened = m_firstRefresh.isValid() && m_firstRefresh.elapsed() < FreshMillis;
    m_firstRefresh.invalidate();
    if (!justOpened)
        m_engine.gainFocus();
}

int BrowseWindow::popup(const QString& items)
{
    return ask::popup(items, QCursor::pos());
}

void BrowseWindow::requestClose()
{
    // Posted: the engine finishes the event it is handling first.
    post(WindowEvent::CloseWindow);
}

void BrowseWindow::postNewSelection()
{
    post(WindowEvent::NewSelection, ListControlNumber);
}

void BrowseWindow::stateChanged()
{
    if (m_change)
        m_change->setEnabled(m_engine.changeEnabled());
    if (m_delete)
        m_delete->setEnabled(m_engine.deleteEnabled());
    if (m_insert)
        m_insert->setEnabled(m_engine.insertEnabled());
    for (int i = 0; i < m_own.size(); ++i) {
        const int tab = m_engine.decl().buttons[size_t(i)].tab;
        m_own[i]->setVisible(tab == 0 || tab == m_engine.sortOrder());
    }
    showDetails();
    if (m_entry) {
        if (m_engine.sortOrder() > 0) {
            const QString prompt =
                m_engine.decl().sorts[size_t(m_engine.sortOrder() - 1)].entryPrompt;
            const QString label = prompt.isEmpty() ? tr("&Locate:") : prompt;
            if (m_entryLabel->text() != label)
                m_entryLabel->setText(label);
        }
        const bool entryOrder =
            m_engine.sortOrder() > 0 &&
            m_engine.decl().sorts[size_t(m_engine.sortOrder() - 1)].locator == LocatorKind::Entry;
        // Only the orders that have an entry locator show one.
        m_entry->setVisible(entryOrder);
        m_entryLabel->setVisible(entryOrder);
        m_entry->setEnabled(entryOrder && m_engine.locatorEntryEnabled());
        // Set only when it differs: setting a line edit's text repaints it.
        if (entryOrder && !m_entry->hasFocus() && m_entry->text() != m_engine.locatorValue())
            m_entry->setText(m_engine.locatorValue());
    }
    m_status.show(m_engine);
    notifyBrowseButtonsChanged();
}

void BrowseWindow::rowShown()
{
    showDetails();
    if (m_image)
        m_image->showFile(m_engine.imageFile());
}

void BrowseWindow::showBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void BrowseWindow::help()
{
    emit helpRequested();
}

bool BrowseWindow::isBrowseButtonEnabled(int id) const
{
    if (m_engine.toolbarMode() != 2 || !m_engine.isOpen() || isWaiting())
        return false;
    const auto states = m_engine.toolbarStates();
    const ToolbarButtonState* s = toolbarState(states, id);
    return s && s->enabled;
}

QString BrowseWindow::browseButtonText(int id) const
{
    // The browse retitles "Insert a New Record" and the moves; the rest keep
    // the frame's own titles.
    if (m_engine.toolbarMode() != 2 || !(id == InsertButton || (id >= 2004 && id <= 2009)))
        return {};
    const auto states = m_engine.toolbarStates();
    const ToolbarButtonState* s = toolbarState(states, id);
    return s ? s->tooltip : QString();
}

QCoro::Task<FormResult> BrowseWindow::callForm(int request)
{
    if (m_engine.decl().form.isEmpty() || !m_hasServices)
        co_return FormResult{};
    // The call resumes only while this window lives and has not ended.
    const int response = co_await call(m_engine.decl().form, request);
    co_return FormResult{response, GlobalCodes::navigation};
}

} // namespace koral
