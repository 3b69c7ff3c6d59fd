#include "engine/widgets/form_procedure_window.h"

#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace koral {

BrowseDecl embeddedBrowseDecl(const FormListDecl& list, const QString& tab)
{
    BrowseDecl d;
    d.title = tab;
    d.file = list.file;
    d.format = list.format;
    d.columnFields = list.columns;
    d.hotFields = list.hotFields;
    d.imageField = list.imageField;
    d.colours = list.colours;
    BrowseSort sort;
    sort.tab = tab;
    sort.key = list.key;
    sort.filter = list.filter;
    sort.range = BrowseRange{list.rangeField, list.resetField, list.resetName};
    d.sorts = {sort};
    d.popup = BrowsePopup::Embedded;
    d.hasInsert = d.hasChange = d.hasDelete = list.updates;
    d.hasSelect = false;
    d.hasHelp = false;
    d.embedded = true;
    return d;
}

// A browse list in a tab of the form, on the form's context. It opens with
// the form's first refresh, when the form's record is in the buffers, and
// calls its own form through the window services from the form's window.
class FormProcedureWindow::EmbeddedList final : public FormEmbeddedList, public FormCaller
{
public:
    EmbeddedList(FormProcedureWindow& owner, const FormListDecl& decl, const QString& tab,
                 QWidget* area, CountedOpen& opener)
        : m_owner(owner), m_decl(decl), m_browse(embeddedBrowseDecl(decl, tab)), m_opener(opener),
          m_area(area)
    {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~EmbeddedList() override { close(); }

    BrowseEngine* engine() { return m_window ? &m_window->engine() : nullptr; }
    BrowseWindow* window() { return m_window; }

    void close()
    {
        if (m_window && m_window->engine().isOpen())
            m_window->engine().close();
    }

    // FormEmbeddedList
    void formRefreshed() override
    {
        if (!m_window) {
            ProcedureStart start{nullptr, m_decl.procedure, m_owner.contextPtr(),
                                 GlobalCodes::FromFrame};
            m_window = new BrowseWindow(start, m_browse, m_opener, this, m_area);
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
            m_area->layout()->addWidget(m_window);
            if (m_area->isVisible())
                m_window->show();
        } else if (m_window->engine().isOpen()) {
            m_window->engine().gainFocus();
        }
    }
    void closing() override { close(); }
    void updateBuffers() override
    {
        BrowseEngine* e = engine();
        if (e && e->isOpen() && !e->queue().empty())
            e->newSelection(e->currentRow());
    }

    // FormCaller: the list's own form, called from the form's window.
    QCoro::Task<FormResult> callForm(int request) override
    {
        if (m_decl.form.isEmpty())
            co_return FormResult{};
        const int response = co_await m_owner.call(m_decl.form, request);
        co_return FormResult{response, GlobalCodes::navigation};
    }

private:
    FormProcedureWindow& m_owner;
    const FormListDecl& m_decl;
    const BrowseDecl m_browse;
    CountedOpen& m_opener;
    QWidget* m_area;
    BrowseWindow* m_window = nullptr;
};

FormProcedureWindow::FormProcedureWindow(const ProcedureStart& start, const FormDecl& decl,
                                         CountedOpen& opener)
    : ProcedureWindow(start), m_decl(decl),
      m_form(new FormWindow(decl, start.context->data(), opener, this, start.context->id()))
{
    setWindowTitle(decl.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On a screen too small for the form (large fonts, a high scale) the
    // window fits the frame and the form scrolls inside it.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_form);
    layout->addWidget(scroller);
    // While it scrolls, OK, Cancel and Help stay in sight below it: they
    // press the form's own buttons.
    m_strip = new QWidget(this);
    auto* row = new QHBoxLayout(m_strip);
    row->addStretch();
    for (QPushButton* own : {m_form->okButton(), m_form->cancelButton(), m_form->helpButton()}) {
        if (!own)
            continue;
        auto* b = new QPushButton(own->text(), m_strip);
        b->setAccessibleName(own->accessibleName());
        b->setToolTip(own->toolTip());
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, own, [own] {
            if (own->isEnabled())
                own->click();
        });
    }
    m_strip->hide();
    layout->addWidget(m_strip);
    connect(scroller->verticalScrollBar(), &QScrollBar::rangeChanged, m_strip,
            [this](int, int most) { m_strip->setVisible(most > 0); });
    for (size_t i = 0; i < decl.lists.size(); ++i) {
        QString tab;
        for (const FormTabDecl& t : decl.tabs)
            if (t.list == int(i))
                tab = t.text;
        QWidget* area = m_form->listArea(int(i));
        if (!area)
            continue;
        m_lists.push_back(std::make_unique<EmbeddedList>(*this, decl.lists[i], tab, area, opener));
        m_form->engine().setEmbeddedList(int(i), m_lists.back().get());
    }
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(&m_form->engine(), &FormEngine::closed, this, [this] { formClosed(); });
    connect(&m_form->engine(), &FormEngine::startRequested, this,
            [this](const QString& procedure) { this->start(procedure); });
    connect(&m_form->engine(), &FormEngine::toolbarChanged, this,
            [this] { notifyBrowseButtonsChanged(); });
    m_openingSize = m_form->size();
    resize(m_openingSize);
}

FormProcedureWindow::~FormProcedureWindow()
{
    // The form goes with this window: its closing must not call back into
    // a window that is being destroyed.
    m_formDone = true;
    disconnect(&m_form->engine(), nullptr, this, nullptr);
    // A form that outlives this window (its call still running) no longer
    // knows the lists that go with it.
    for (size_t i = 0; i < m_decl.lists.size(); ++i)
        m_form->engine().setEmbeddedList(int(i), nullptr);
    m_lists.clear();
}

QSize FormProcedureWindow::sizeHint() const
{
    return m_openingSize;
}

bool FormProcedureWindow::showsWindow() const
{
    return request() != GlobalCodes::DeleteRecord;
}

BrowseEngine* FormProcedureWindow::embeddedList(int list) const
{
    if (list < 0 || list >= int(m_lists.size()))
        return nullptr;
    return m_lists[size_t(list)]->engine();
}

void FormProcedureWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Opened && !m_started) {
        m_started = true;
        m_running = std::make_unique<QCoro::Task<>>(run());
    }
    // Back in front: the form and its lists show what other windows have
    // written meanwhile (pages added from the pages list, say).
    if (event == WindowEvent::GainFocus && !m_formDone && m_form->engine().isOpen())
        m_form->engine().gainFocus();
    ProcedureWindow::handleWindowEvent(event, control);
}

QCoro::Task<> FormProcedureWindow::run()
{
    QPointer<FormProcedureWindow> self(this);
    FormWindow* form = m_form;
    co_await form->run(request());
    // The form window may outlive this one when the user closed the frame's
    // child window: it is removed once its call has ended.
    if (!self) {
        form->deleteLater();
        co_return;
    }
    formClosed();
    post(WindowEvent::CloseWindow);
}

void FormProcedureWindow::formClosed()
{
    if (m_formDone)
        return;
    m_formDone = true;
    // The engine has told the embedded lists to close before its files.
    const FormOutcome o = m_form->engine().outcome();
    setResponse(o.response);
    setNavigation(o.navigation);
}

void FormProcedureWindow::closeEvent(QCloseEvent* event)
{
    if (!isWaiting() && !m_formDone && m_form->engine().isOpen()) {
        // The form decides: unsaved changes are asked about first.
        if (!m_form->close()) {
            event->ignore();
            return;
        }
        formClosed();
    }
    ProcedureWindow::closeEvent(event);
    if (event->isAccepted() && m_running && !m_running->isReady()) {
        // The form's call still has to end: it keeps the form window until then.
        m_form->setParent(nullptr);
        m_form->hide();
    }
}

bool FormProcedureWindow::isBrowseButtonEnabled(int id) const
{
    return !m_formDone && m_form->engine().isBrowseButtonEnabled(id);
}

QString FormProcedureWindow::browseButtonText(int id) const
{
    return m_form->engine().browseButtonText(id);
}

void FormProcedureWindow::browseButtonPressed(int id)
{
    if (!m_formDone && !isWaiting())
        m_form->engine().browseButtonPressed(id);
}

} // namespace koral
