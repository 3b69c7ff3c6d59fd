#include "engine/widgets/form_window.h"

#include "engine/ask.h"

#include "engine/picture.h"
#include "engine/widgets/browse_list_control.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/memo_edit.h"
#include "engine/widgets/readable_colour.h"
#include "engine/widgets/secret_clipboard.h"
#include "engine/widgets/widget_resizer.h"
#include "engine/widgets/window_services.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWhatsThis>

namespace koral {

namespace {

FormWindow::FileChooser& fileChooser()
{
    static FormWindow::FileChooser chooser;
    return chooser;
}

FormWindow::DatePicker& datePicker()
{
    static FormWindow::DatePicker picker;
    return picker;
}

FormWindow::HelpAction& helpAction()
{
    static FormWindow::HelpAction action;
    return action;
}

QHash<QString, FormWindow*>& openWindows()
{
    static QHash<QString, FormWindow*> windows;
    return windows;
}

// "All Files|*.*" as the file dialog writes it: "All Files (*.*)".
QString dialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

// A prompt longer than the widest column the form allows wraps within it and
// gets the height of all its lines.
void fitWrapped(QLabel* label)
{
    if (label->wordWrap())
        label->resize(label->width(), label->heightForWidth(label->width()));
}

// A prompt as a screen reader says it: without its mnemonic marks ("&&"
// stands for a literal "&") and without the colon that ends it.
bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QString accessibleText(const QString& prompt)
{
    QString t;
    for (qsizetype i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == u'&') {
            if (i + 1 < prompt.size() && prompt[i + 1] == u'&')
                t += prompt[++i];
            continue;
        }
        t += prompt[i];
    }
    t = t.trimmed();
    if (t.endsWith(u':'))
        t.chop(1);
    return t.trimmed();
}

// A memo takes no more than its field holds: what goes beyond it, typed or
// pasted, is taken back where it was put in.
void limitText(QPlainTextEdit* text, int capacity)
{
    const int excess = text->document()->characterCount() - 1 - capacity;
    if (excess <= 0)
        return;
    QTextCursor cursor = text->textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max(0, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (cursor.selectedText().size() < excess) {
        // Not all of it before the cursor: the end of the text goes.
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(capacity, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

// Layout in dialog units.
constexpr int Margin = 4;
constexpr int PromptX = 6;
constexpr int PromptGap = 4;        // between the prompt column and the controls
constexpr int MinControlWidth = 60; // what the prompt column always leaves the controls
constexpr int RowHeight = 14;
constexpr int EntryHeight = 12;
constexpr int MemoHeight = 40;
constexpr int SmallButton = 12;
constexpr int ButtonWidth = 45;
constexpr int ButtonHeight = 14;
constexpr int StatusHeight = 12;

} // namespace

FormWindow::FormWindow(const FormDecl& decl, DataContext& context, CountedOpen& opener,
                       QWidget* parent, int contextId)
    : QWidget(parent), m_engine(decl, context, opener, *this, contextId)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
}

FormWindow::~FormWindow()
{
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    for (auto it = openWindows().begin(); it != openWindows().end();)
        it = it.value() == this ? openWindows().erase(it) : std::next(it);
}

void FormWindow::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void FormWindow::setDatePicker(DatePicker picker)
{
    datePicker() = std::move(picker);
}

void FormWindow::setHelpAction(HelpAction action)
{
    helpAction() = std::move(action);
}

FormWindow* FormWindow::openWindowOf(const QString& procedure)
{
    return openWindows().value(procedure.toUpper());
}

QToolButton* FormWindow::calendarButton(int field) const
{
    return m_calendarButtons.value(field);
}

QToolButton* FormWindow::fileButton(int field) const
{
    return m_fileButtons.value(field);
}

int FormWindow::measurePrompts() const
{
    // The widest prompt as its label shows it (the "&" marks no width), in
    // dialog units rounded up so that the label gets all of it.
    const DialogUnits du(font());
    int widest = 0;
    for (int i = 0; i < m_engine.fieldCount(); ++i) {
        const FormFieldDecl& f = m_engine.field(i);
        if (f.control == FormControl::Check || f.prompt.isEmpty())
            continue;
        QLabel probe(f.prompt);
        probe.setFont(font());
        widest = std::max(widest, probe.sizeHint().width());
    }
    const int units = (widest * 4 + du.baseWidth() - 1) / du.baseWidth();
    // Within the form's width: the controls keep room of their own.
    const int room = m_engine.decl().width - 4 * Margin - PromptX - PromptGap - SmallButton - 2 -
                     MinControlWidth;
    return std::clamp(units, 1, std::max(1, room));
}

void FormWindow::build()
{
    const FormDecl& decl = m_engine.decl();
    const DialogUnits du(font());
    // The status bar sits below the designed height.
    resize(du.toPixelsX(decl.width), du.toPixelsY(decl.height + StatusHeight + 2));
    m_promptWidth = measurePrompts();
    const int PromptWidth = m_promptWidth;

    // Outside fields sit in rows below the sheet, the buttons below them.
    int outsideRows = 0;
    for (const FormFieldDecl& f : decl.outside)
        outsideRows += f.control == FormControl::Memo || f.control == FormControl::Image
                           ? MemoHeight / RowHeight + 1
                           : 1;
    const int buttonsY = decl.height - Margin - ButtonHeight;
    // The form's own buttons as wide as their texts, from the left of OK in
    // the bottom row and in rows above it where they do not fit.
    std::vector<QPoint> ownPlaces;
    std::vector<int> ownWidths;
    int ownRows = 0;
    {
        const int rowEnd = decl.width - Margin - 3 * ButtonWidth - 4 - 2;
        int x = Margin;
        for (const FormButtonDecl& b : decl.buttons) {
            const int text = QFontMetrics(font()).horizontalAdvance(QString(b.text).remove(u'&'));
            const int w = std::max(ButtonWidth, (text * 4 + du.baseWidth() - 1) / du.baseWidth() +
                                                    8 + (b.icon.isEmpty() ? 0 : 10));
            if (!b.tab.isEmpty() &&
                std::any_of(decl.tabs.begin(), decl.tabs.end(),
                            [&](const FormTabDecl& t) { return t.text == b.tab; })) {
                // Placed on its tab, below the tab's list.
                ownPlaces.push_back({-1, -1});
                ownWidths.push_back(w);
                continue;
            }
            const int end = ownRows == 0 ? rowEnd : decl.width - Margin;
            if (x > Margin && x + w > end) {
                ++ownRows;
                x = Margin;
            }
            ownPlaces.push_back({x, ownRows});
            ownWidths.push_back(w);
            x += w + 2;
        }
        for (QPoint& p : ownPlaces)
            if (p.x() >= 0)
                p.setY(buttonsY - p.y() * (ButtonHeight + 2));
    }
    const int outsideY = buttonsY - ownRows * (ButtonHeight + 2) - Margin - outsideRows * RowHeight;
    const int sheetHeight = outsideY - 2 * Margin;

    m_sheet = new QTabWidget(this);
    m_sheet->setAccessibleName(QStringLiteral("Sheet"));
    DialogUnits::place(m_sheet, Margin, Margin, decl.width - 2 * Margin, sheetHeight);

    const int controlX = PromptX + PromptWidth + PromptGap;
    const int controlWidth = decl.width - 2 * Margin - controlX - 2 * Margin - SmallButton - 2;
    int field = 0;
    for (const FormTabDecl& tab : decl.tabs) {
        auto* page = new QWidget;
        page->setAccessibleName(accessibleText(tab.text));
        int y = 6;
        for (size_t i = 0; i < tab.fields.size(); ++i, ++field) {
            const FormFieldDecl& f = tab.fields[i];
            QWidget* c = makeControl(field, page);
            int height = f.control == FormControl::Memo ? MemoHeight : EntryHeight;
            if (f.control == FormControl::Image)
                height = f.height > 0 ? f.height : std::max(EntryHeight, sheetHeight - y - 20);
            if (f.control == FormControl::Check) {
                m_prompts << nullptr;
                DialogUnits::place(c, controlX, y, controlWidth, EntryHeight);
            } else {
                auto* label = new QLabel(f.prompt, page);
                label->setWordWrap(label->sizeHint().width() > du.toPixelsX(PromptWidth));
                label->setBuddy(c);
                m_prompts << label;
                DialogUnits::place(label, PromptX, y + 2, PromptWidth, 0);
                fitWrapped(label);
                DialogUnits::place(c, controlX, y, controlWidth, height);
            }
            if (QToolButton* b = m_calendarButtons.value(field))
                DialogUnits::place(b, controlX + controlWidth + 2, y, SmallButton, EntryHeight);
            if (QToolButton* b = m_fileButtons.value(field))
                DialogUnits::place(b, controlX + controlWidth + 2, y, SmallButton, EntryHeight);
            y += height + RowHeight - EntryHeight;
        }
        for (const QString& hint : tab.hints) {
            auto* label = new QLabel(hint, page);
            label->setWordWrap(true);
            DialogUnits::place(label, PromptX, y, decl.width - 4 * Margin - PromptX,
                               2 * EntryHeight);
            y += 2 * EntryHeight;
        }
        // The tab's own buttons in a row at its foot.
        std::vector<size_t> tabButtons;
        for (size_t b = 0; b < decl.buttons.size(); ++b)
            if (decl.buttons[b].tab == tab.text)
                tabButtons.push_back(b);
        const int buttonRow = tabButtons.empty() ? 0 : ButtonHeight + 2;
        const int areaHeight = std::max(EntryHeight, sheetHeight - y - 20 - buttonRow);
        if (tab.list >= 0) {
            while (m_listAreas.size() <= tab.list)
                m_listAreas << nullptr;
            auto* area = new QWidget(page);
            area->setAccessibleName(accessibleText(tab.text));
            DialogUnits::place(area, PromptX, y, decl.width - 4 * Margin - PromptX, areaHeight);
            m_listAreas[tab.list] = area;
        }
        int bx = PromptX;
        for (size_t b : tabButtons) {
            ownPlaces[b] = {bx, y + areaHeight + 2};
            m_buttonPages[int(b)] = page;
            bx += ownWidths[b] + 2;
        }
        m_sheet->addTab(page, tab.text);
    }

    int y = outsideY;
    for (const FormFieldDecl& f : decl.outside) {
        QWidget* c = makeControl(field, this);
        const int height = f.control == FormControl::Memo || f.control == FormControl::Image
                               ? MemoHeight
                               : EntryHeight;
        if (f.control == FormControl::Check) {
            m_prompts << nullptr;
            DialogUnits::place(c, Margin + PromptX, y, decl.width - 2 * Margin - PromptX,
                               EntryHeight);
        } else {
            auto* label = new QLabel(f.prompt, this);
            label->setWordWrap(label->sizeHint().width() > du.toPixelsX(PromptWidth));
            label->setBuddy(c);
            m_prompts << label;
            DialogUnits::place(label, Margin + PromptX, y + 2, PromptWidth, 0);
            fitWrapped(label);
            DialogUnits::place(c, Margin + controlX, y, controlWidth, height);
        }
        y += height + RowHeight - EntryHeight;
        ++field;
    }

    // The form's own buttons from the left, OK, Cancel and Help from the right.
    for (size_t b = 0; b < decl.buttons.size(); ++b) {
        QWidget* on = m_buttonPages.value(int(b), this);
        auto* button = new QPushButton(decl.buttons[b].text, on);
        button->setToolTip(decl.buttons[b].tip);
        if (!decl.buttons[b].icon.isEmpty())
            button->setIcon(QIcon(decl.buttons[b].icon));
        if (button->text().isEmpty())
            button->setAccessibleName(decl.buttons[b].tip);
        DialogUnits::place(button, ownPlaces[b].x(), ownPlaces[b].y(), ownWidths[b], ButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, b] { m_engine.buttonPressed(int(b)); });
        m_buttons << button;
    }
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setEnabled(decl.hasHelp);
    m_ok->setDefault(true);
    int bx = decl.width - Margin - 3 * ButtonWidth - 4;
    for (QPushButton* b : {m_ok, m_cancel, m_help}) {
        DialogUnits::place(b, bx, buttonsY, ButtonWidth, ButtonHeight);
        bx += ButtonWidth + 2;
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { m_engine.okPressed(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_engine.cancelPressed(); });
    connect(m_help, &QPushButton::clicked, this, [this] { help(); });
    // A tab the user selects, also by clicking the one already shown.
    connect(m_sheet, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!m_displaying && !m_engineClosed)
            m_engine.tabSelected(tab);
    });
    connect(m_sheet, &QTabWidget::tabBarClicked, this, [this](int tab) {
        if (tab >= 0 && tab == m_sheet->currentIndex() && !m_displaying && !m_engineClosed)
            m_engine.tabSelected(tab);
    });

    // The status bar: weekday and date, and the time.
    for (int i = 0; i < 2; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setFrameShape(QFrame::StyledPanel);
        const int half = decl.width / 2;
        DialogUnits::place(m_status[i], i == 0 ? Margin : half, decl.height + 1,
                           half - Margin - (i == 0 ? 1 : 0), StatusHeight);
    }
    m_status[0]->setAccessibleName(QStringLiteral("Date"));
    m_status[1]->setAccessibleName(QStringLiteral("Time"));

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_engine.cancelPressed(); });

    // Ctrl+Tab and Ctrl+PgDn go to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp
    // to the previous one, round the sheet, wherever the focus is in it.
    const std::pair<QKeySequence, int> tabKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [keys, step] : tabKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int count = m_sheet ? m_sheet->count() : 0;
            if (count > 1)
                m_sheet->setCurrentIndex((m_sheet->currentIndex() + step + count) % count);
        });
    }

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { m_engine.timerTick(); });
    connect(&m_engine, &FormEngine::toolbarChanged, this, [this] { notifyBrowseButtonsChanged(); });

    // Plain proportional scaling of every control, those on the tab pages too.
    m_resizer = new WidgetResizer(this, 1);
}

QWidget* FormWindow::makeControl(int field, QWidget* page)
{
    const FormFieldDecl& f = m_engine.field(field);
    QWidget* c = nullptr;
    switch (f.control) {
    case FormControl::Entry: {
        auto* e = new QLineEdit(page);
        if (f.masked) {
            addRevealAction(e);
            addCopyAction(e, field);
        }
        // No more is typed than the field holds.
        if (const int capacity = m_engine.fieldCapacity(field); capacity > 0 && !f.readOnly)
            e->setMaxLength(capacity);
        connect(e, &QLineEdit::editingFinished, this, [this, field] {
            if (!m_displaying && !m_engineClosed)
                m_engine.fieldAccepted(field);
        });
        c = e;
        break;
    }
    case FormControl::Memo: {
        auto* t = new MemoEdit(page);
        // Tab moves on to the next control; Enter starts a new line.
        t->setTabChangesFocus(true);
        if (const int capacity = m_engine.fieldCapacity(field); capacity > 0 && !f.readOnly)
            connect(t, &QPlainTextEdit::textChanged, this,
                    [t, capacity] { limitText(t, capacity); });
        c = t;
        break;
    }
    case FormControl::Check: {
        auto* b = new QCheckBox(f.prompt, page);
        if (const QVariant colour = colourOf(f.textColour); colour.isValid()) {
            QPalette p = b->palette();
            const QColor readable = readableOn(colour.value<QColor>(), p.color(QPalette::Window));
            p.setColor(QPalette::WindowText, readable);
            p.setColor(QPalette::ButtonText, readable);
            b->setPalette(p);
        }
        connect(b, &QCheckBox::toggled, this, [this, field] {
            if (!m_displaying && !m_engineClosed)
                m_engine.fieldAccepted(field);
        });
        c = b;
        break;
    }
    case FormControl::Image:
        c = new ImageView(page);
        break;
    case FormControl::Drop: {
        auto* box = new QComboBox(page);
        connect(box, &QComboBox::activated, this, [this, field](int entry) {
            if (!m_displaying && !m_engineClosed)
                m_engine.dropChosen(field, entry);
        });
        c = box;
        break;
    }
    }
    // A control without a prompt is named by its tip.
    c->setAccessibleName(accessibleText(f.prompt.isEmpty() ? f.tip : f.prompt));
    if (f.control == FormControl::Image && c->accessibleName().isEmpty())
        c->setAccessibleName(QStringLiteral("Image"));
    c->setToolTip(f.tip);
    // Shown values stay readable and can be copied; only choices are disabled.
    if (auto* line = qobject_cast<QLineEdit*>(c); line && f.readOnly)
        line->setReadOnly(true);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(c); text && f.readOnly)
        text->setReadOnly(true);
    else
        c->setEnabled(!f.readOnly);
    c->installEventFilter(this);
    m_controls << c;
    if (f.calendar) {
        auto* b = new QToolButton(page);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Select date"));
        b->setAccessibleName(QStringLiteral("Select date"));
        connect(b, &QToolButton::clicked, this,
                [this, field] { startTask(m_engine.calendarPressed(field)); });
        m_calendarButtons.insert(field, b);
    }
    if (f.fileButton) {
        auto* b = new QToolButton(page);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Choose a File"));
        b->setAccessibleName(QStringLiteral("Choose a File"));
        connect(b, &QToolButton::clicked, this,
                [this, field] { m_engine.fileButtonPressed(field); });
        m_fileButtons.insert(field, b);
    }
    return c;
}

// The button an entry makes for one of its actions, named for screen readers.
static void nameActionButton(QLineEdit* entry, QAction* action, const QString& name)
{
    for (QToolButton* b : entry->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            b->setAccessibleName(name);
}

void FormWindow::addRevealAction(QLineEdit* entry)
{
    entry->setEchoMode(QLineEdit::Password);
    auto* reveal = new QAction(QIcon(QStringLiteral(":/icons/reveal.svg")), QString(), entry);
    reveal->setCheckable(true);
    reveal->setObjectName(QStringLiteral("reveal"));
    entry->addAction(reveal, QLineEdit::TrailingPosition);
    // The action says what it does next, also to screen readers through the
    // button the entry makes for it.
    const auto show = [entry, reveal](bool shown) {
        entry->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        const QString text =
            shown ? QStringLiteral("Hide the text") : QStringLiteral("Show the text");
        reveal->setText(text);
        reveal->setToolTip(text);
        nameActionButton(entry, reveal, text);
    };
    show(false);
    connect(reveal, &QAction::toggled, entry, show);
    m_revealActions << reveal;
}

void FormWindow::addCopyAction(QLineEdit* entry, int field)
{
    auto* copy = new QAction(QIcon(QStringLiteral(":/icons/copy.svg")),
                             QStringLiteral("Copy password"), entry);
    copy->setToolTip(QStringLiteral("Copy password"));
    copy->setObjectName(QStringLiteral("copy password"));
    entry->addAction(copy, QLineEdit::TrailingPosition);
    nameActionButton(entry, copy, QStringLiteral("Copy password"));
    connect(copy, &QAction::triggered, this, [this, field] { copyPassword(field); });
}

int FormWindow::s_clipboardClearMillis = 10000;

void FormWindow::setClipboardClearMillis(int millis)
{
    s_clipboardClearMillis = millis;
}

QAction* FormWindow::copyAction(int field) const
{
    auto* e = qobject_cast<QLineEdit*>(control(field));
    return e ? e->findChild<QAction*>(QStringLiteral("copy password"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

void FormWindow::copyPassword(int field)
{
    if (m_engine.isLocked(field))
        return;
    const QString text = m_engine.value(m_engine.field(field).field).toString();
    if (text.isEmpty())
        return;
    SecretClipboard::copy(text, s_clipboardClearMillis);
}

QAction* FormWindow::revealAction(int field) const
{
    auto* e = qobject_cast<QLineEdit*>(control(field));
    return e ? e->findChild<QAction*>(QStringLiteral("reveal"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

// A locked entry shows why, takes nothing in and neither reveals nor copies.
void FormWindow::showLock(int field, QLineEdit* entry)
{
    const QString reason = m_engine.lockedReason(field);
    const FormFieldDecl& f = m_engine.field(field);
    entry->setReadOnly(f.readOnly || !reason.isEmpty());
    entry->setPlaceholderText(reason);
    entry->setToolTip(reason.isEmpty() ? f.tip : reason);
    entry->setAccessibleDescription(reason);
    for (QAction* a : {revealAction(field), copyAction(field)})
        if (a)
            a->setEnabled(reason.isEmpty());
    if (!reason.isEmpty())
        if (QAction* reveal = revealAction(field))
            reveal->setChecked(false);
}

void FormWindow::showImages()
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (auto* image = qobject_cast<ImageView*>(m_controls[i]))
            image->showFile(m_engine.value(m_engine.field(i).field).toString());
}

void FormWindow::recordShown()
{
    for (QAction* a : m_revealActions)
        a->setChecked(false);
    showImages();
    const std::vector<FormButtonDecl>& buttons = m_engine.decl().buttons;
    for (size_t b = 0; b < buttons.size() && int(b) < m_buttons.size(); ++b)
        if (buttons[b].shownAs) {
            const QString text = buttons[b].shownAs(m_engine);
            m_buttons[int(b)]->setText(text.isEmpty() ? buttons[b].text : text);
            m_buttons[int(b)]->setEnabled(!text.isEmpty());
        }
}

void FormWindow::startTask(QCoro::Task<> task)
{
    m_tasks.remove_if([](const QCoro::Task<>& t) { return t.isReady(); });
    m_tasks.push_back(std::move(task));
}

QCoro::Task<FormOutcome> FormWindow::call(const FormDecl& decl, DataContext& context,
                                          CountedOpen& opener, int request, QWidget* parent,
                                          int contextId)
{
    auto* window = new FormWindow(decl, context, opener, parent, contextId);
    const FormOutcome outcome = co_await window->run(request);
    window->deleteLater();
    co_return outcome;
}

QCoro::Task<FormOutcome> FormWindow::run(int request)
{
    const FormOutcome outcome = co_await m_engine.call(request);
    emit finished();
    co_return outcome;
}

// ---------------------------------------------------------------- FormView

QVariant FormWindow::fieldInput(int field) const
{
    QWidget* c = control(field);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(c))
        return t->toPlainText();
    if (auto* b = qobject_cast<QCheckBox*>(c))
        return b->isChecked();
    if (auto* box = qobject_cast<QComboBox*>(c))
        return box->currentIndex();
    return {};
}

void FormWindow::focusField(int field)
{
    QWidget* c = control(field);
    if (!c)
        return;
    const int tab = m_engine.fieldTab(field);
    if (tab >= 0 && m_sheet->currentIndex() != tab) {
        m_displaying = true;
        m_sheet->setCurrentIndex(tab);
        m_displaying = false;
    }
    m_focused = field;
    c->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->selectAll();
}

void FormWindow::redisplay()
{
    setWindowTitle(m_engine.windowTitle());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(m_engine.windowTitle());
    for (int i = 0; i < m_controls.size(); ++i)
        showField(i, false);
}

void FormWindow::redisplayField(int field)
{
    showField(field, true);
}

void FormWindow::fieldRead(int field)
{
    QWidget* c = control(field);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->setModified(false);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(c))
        t->document()->setModified(false);
}

void FormWindow::showField(int field, bool force)
{
    QWidget* c = control(field);
    if (!c)
        return;
    m_displaying = true;
    // A control the user is editing keeps its text until the engine reads it.
    if (auto* e = qobject_cast<QLineEdit*>(c); e && m_engine.field(field).masked)
        showLock(field, e);
    if (auto* e = qobject_cast<QLineEdit*>(c)) {
        const QString text = m_engine.displayText(field);
        if ((force || !e->isModified()) && e->text() != text)
            e->setText(text);
        if (force)
            e->setModified(false);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(c)) {
        const QString text = m_engine.value(m_engine.field(field).field).toString();
        if ((force || !t->document()->isModified()) && t->toPlainText() != text)
            t->setPlainText(text);
        if (force)
            t->document()->setModified(false);
    } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
        b->setChecked(m_engine.isTicked(field));
    } else if (auto* box = qobject_cast<QComboBox*>(c)) {
        const int drop = m_engine.field(field).drop;
        if (drop >= 0) {
            QStringList items;
            for (const FormDropEntry& e : m_engine.dropEntries(drop))
                items << e.columns.join(QStringLiteral("  "));
            QStringList shown;
            for (int i = 0; i < box->count(); ++i)
                shown << box->itemText(i);
            if (shown != items) {
                box->clear();
                box->addItems(items);
                const auto& entries = m_engine.dropEntries(drop);
                for (int i = 0; i < int(entries.size()); ++i)
                    if (const QVariant colour = colourOf(entries[size_t(i)].colours.text);
                        colour.isValid())
                        box->setItemData(i,
                                         readableOn(colour.value<QColor>(),
                                                    box->palette().color(QPalette::Base)),
                                         Qt::ForegroundRole);
            }
            box->setCurrentIndex(m_engine.dropSelection(drop));
        }
    }
    m_displaying = false;
}

QWidget* FormWindow::topWindow() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<FormWindow*>(this);
}

void FormWindow::openWindow()
{
    openWindows().insert(m_engine.decl().procedure.toUpper(), this);
    topWindow()->show();
    m_timer->start();
}

void FormWindow::closeWindow()
{
    m_engineClosed = true;
    m_timer->stop();
    openWindows().remove(m_engine.decl().procedure.toUpper());
    if (m_inCloseEvent)
        return; // the close under way goes ahead
    if (topWindow() != this)
        topWindow()->close();
    else
        close();
}

void FormWindow::bringForward()
{
    QWidget* w = topWindow();
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

void FormWindow::setWaitCursor(bool on)
{
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FormWindow::beep()
{
    QApplication::beep();
}

void FormWindow::help()
{
    // F1 pressed on the window's behalf, in the field that last had the
    // focus (the Help button has taken it since).
    QWidget* target = control(m_focused);
    if (!target)
        target = this;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

QString FormWindow::helpText(QWidget* c) const
{
    QStringList lines{m_engine.windowTitle()};
    if (!m_engine.actionMessage().trimmed().isEmpty())
        lines << m_engine.actionMessage().trimmed();
    const int field = m_controls.indexOf(c);
    if (field >= 0) {
        const FormFieldDecl& f = m_engine.field(field);
        lines << accessibleText(f.prompt);
        if (!f.tip.isEmpty())
            lines << f.tip;
    }
    return lines.join(u'\n');
}

void FormWindow::standardHelp()
{
    QWidget* c = control(m_focused);
    if (helpAction()) {
        helpAction()(this, c);
        return;
    }
    // A form of a procedure asks the window services for the guide at the
    // field in use.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<ProcedureWindow*>(w)) {
            const int field = m_controls.indexOf(c);
            if (window->services().showHelp(*window,
                                            field >= 0 ? m_engine.field(field).field : QString()))
                return;
            break;
        }
    QWidget* at = c ? c : this;
    QWhatsThis::showText(at->mapToGlobal(at->rect().center()),
                         Qt::convertFromPlainText(helpText(c)), at);
}

QString FormWindow::statusText(int part) const
{
    return statusZone(part) ? statusZone(part)->text() : QString();
}

void FormWindow::statusChanged()
{
    for (int part : {1, 2})
        if (QLabel* zone = statusZone(part)) {
            zone->setText(m_engine.statusText(part));
            // A screen reader reads the zone's name and then what it shows.
            zone->setAccessibleDescription(zone->text());
        }
}

QPoint FormWindow::windowPosition() const
{
    return topWindow()->pos();
}

void FormWindow::moveWindow(const QPoint& position)
{
    topWindow()->move(position);
    // Where the form was last, as far as the frame holds it now.
    keepInsideArea(qobject_cast<QMdiSubWindow*>(topWindow()));
}

QCoro::Task<qint32> FormWindow::pickDate(int field, qint32 date)
{
    QWidget* anchor = m_calendarButtons.value(field, nullptr);
    if (!anchor)
        anchor = control(field);
    if (!datePicker())
        co_return date;
    co_return co_await datePicker()(anchor, date);
}

std::optional<QString> FormWindow::chooseFile(const QString& title, const QString& fileName,
                                              const QString& filter)
{
    if (fileChooser())
        return fileChooser()(title, fileName, filter);
    // The file dialog of the window services: a real one in the programs,
    // answers given in advance in tests.
    return ask::chooseFile(title, fileName, filter);
}

// ---------------------------------------------------------------- events

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (m_engineClosed) {
        event->accept();
        return;
    }
    m_inCloseEvent = true;
    const bool mayClose = m_engine.closeRequested();
    m_inCloseEvent = false;
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void FormWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible() && topWindow() == this)
        m_engine.windowMoved(pos());
}

void FormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_engineClosed &&
        m_engine.isOpen())
        m_engine.gainFocus();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    const int field = m_controls.indexOf(static_cast<QWidget*>(watched));
    if (field >= 0 && event->type() == QEvent::FocusIn)
        m_focused = field;
    // Ctrl+' is the alerted key of every field: the previous value.
    if (field >= 0 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a field presses the default button; a memo takes it as
        // a new line.
        if (isEnter(key) && !qobject_cast<QPlainTextEdit*>(watched->parent()) &&
            !qobject_cast<QPlainTextEdit*>(watched)) {
            pressDefault();
            return true;
        }
        if (isEnter(key) && m_engine.field(field).enterCompletes) {
            // The memo's text is complete as it is: no line break is added.
            m_engine.fieldAccepted(field);
            focusNextChild();
            return true;
        }
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            m_focused = field;
            standardHelp();
            return true;
        }
        if (key->key() == Qt::Key_Apostrophe && (key->modifiers() & Qt::ControlModifier)) {
            m_focused = field;
            m_engine.historyKey();
            return true;
        }
        if (auto* box = qobject_cast<QComboBox*>(watched); box && refuseUnlisted(box, field, key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool FormWindow::refuseUnlisted(QComboBox* box, int field, const QKeyEvent* key)
{
    // A drop list takes only its own entries: typing searches them, and
    // text that begins none of them is refused out loud, never dropped in
    // silence to leave the field empty.
    if (box->isEditable() || key->text().isEmpty() || !key->text().at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!m_dropTypedAt.isValid() || m_dropTypedAt.elapsed() > QApplication::keyboardInputInterval())
        m_dropTyped.clear();
    m_dropTypedAt.start();
    const QString typed = m_dropTyped + key->text();
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
            m_dropTyped = typed;
            return false;
        }
    m_dropTyped.clear();
    const QString name = accessibleText(m_engine.field(field).prompt);
    const QString told =
        box->count() == 0
            ? QStringLiteral("The list of %1 is empty: \"%2\" cannot be chosen. Add entries in "
                             "their own list first.")
                  .arg(name, typed)
            : QStringLiteral("No entry of %1 begins with \"%2\": only an entry of the list can "
                             "be chosen. Add new entries in their own list.")
                  .arg(name, typed);
    beep();
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), told, box);
    return true;
}

void FormWindow::pressDefault()
{
    if (!m_engineClosed && m_ok->isEnabled())
        m_ok->click();
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took: a focused button is pressed, otherwise
    // the default button.
    if (isEnter(event)) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused != m_ok && isAncestorOf(focused) && focused->isEnabled())
            focused->click();
        else
            pressDefault();
        return;
    }
    // F1 anywhere else in the window: the help of the field last in use.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        standardHelp();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace koral
