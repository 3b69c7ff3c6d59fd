#include "catalog/form_procedure_window.h"

#include "engine/ask.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_window.h"

#include <QCloseEvent>
#include <QCursor>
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

// A browse list in a tab of the form. It starts with the form's first refresh,
// once the form has opened its files, and holds its own use of its file so
// that the file stays open for as long as the list shows it.
class FormProcedureWindow::EmbeddedList final : public FormEmbeddedList,
                                                public FormCaller,
                                                public BrowseQuestions
{
public:
    EmbeddedList(FormProcedureWindow& owner, const FormListDecl& decl, const QString& tab,
                 QWidget* area, CountedOpen& opener)
        : m_owner(owner), m_decl(decl), m_opener(opener),
          m_file(owner.context().data().file(decl.file)),
          m_window(new BrowseWindow(embeddedBrowseDecl(decl, tab), owner.context().data(), *this,
                                    *this, area))
    {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_window);
    }
    ~EmbeddedList() override { close(); }

    BrowseEngine& engine() { return m_window->engine(); }

    void close()
    {
        if (!m_started)
            return;
        m_started = false;
        if (engine().isOpen())
            engine().close();
        m_opener.close(*m_file);
    }

    // FormEmbeddedList
    void formRefreshed() override
    {
        if (!m_started) {
            m_opener.open(*m_file);
            m_started = true;
            m_window->start(GlobalCodes::FromFrame);
        } else if (engine().isOpen()) {
            engine().gainFocus();
        }
    }
    void updateBuffers() override
    {
        if (m_started && engine().isOpen() && !engine().queue().empty())
            engine().newSelection(engine().currentRow());
    }
    bool isBrowseButtonEnabled(int id) const override { return false; }

    // FormCaller: the list's own form, on the form's context.
    QCoro::Task<FormResult> callForm(int request) override
    {
        if (m_decl.form.isEmpty())
            co_return FormResult{};
        const int response = co_await m_owner.call(m_decl.form, request);
        co_return FormResult{response, GlobalCodes::navigation};
    }

    // BrowseQuestions
    int popup(QWidget*, const QString& items) override { return ask::popup(items, QCursor::pos()); }
    void standardMessage(QWidget*, int number, const QString& argument) override
    {
        m_opener.messages().show(number, argument);
    }

private:
    FormProcedureWindow& m_owner;
    const FormListDecl& m_decl;
    CountedOpen& m_opener;
    KeyedFile* m_file;
    BrowseWindow* m_window;
    bool m_started = false;
};

FormProcedureWindow::FormProcedureWindow(const ProcedureStart& start, const FormDecl& decl,
                                         CountedOpen& opener)
    : ProcedureWindow(start), m_decl(decl),
      m_form(new FormWindow(decl, start.context->data(), opener, this, start.context->id()))
{
    setWindowTitle(decl.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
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
    connect(&m_form->engine(), &FormEngine::toolbarChanged, this,
            [this] { notifyBrowseButtonsChanged(); });
    resize(m_form->size());
}

FormProcedureWindow::~FormProcedureWindow()
{
    m_lists.clear();
}

BrowseEngine* FormProcedureWindow::embeddedList(int list) const
{
    if (list < 0 || list >= int(m_lists.size()))
        return nullptr;
    return &m_lists[size_t(list)]->engine();
}

void FormProcedureWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Opened && !m_started) {
        m_started = true;
        m_running = std::make_unique<QCoro::Task<>>(run());
    }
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
    for (auto& l : m_lists)
        l->close();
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
