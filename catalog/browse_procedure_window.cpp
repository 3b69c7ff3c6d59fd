#include "catalog/browse_procedure_window.h"

#include "data/data_context.h"
#include "engine/ask.h"
#include "engine/widgets/browse_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace koral {

namespace {

// Popup menus go through the asker in force; the list's read and view
// errors are the numbered standard messages.
class ListQuestions final : public BrowseQuestions
{
public:
    explicit ListQuestions(CountedOpen& opener) : m_opener(opener) {}
    int popup(QWidget*, const QString& items) override { return ask::popup(items, QCursor::pos()); }
    void standardMessage(QWidget*, int number, const QString& argument) override
    {
        m_opener.messages().show(number, argument);
    }

private:
    CountedOpen& m_opener;
};

} // namespace

// The browse window inside the procedure's window: its state changes also
// reach the frame toolbar.
class BrowseProcedureWindow::Host final : public BrowseWindow
{
public:
    Host(BrowseProcedureWindow& owner, DataContext& context, BrowseQuestions& questions)
        : BrowseWindow(owner.m_decl.list, context, owner, questions, &owner), m_owner(owner)
    {}
    void stateChanged() override
    {
        BrowseWindow::stateChanged();
        m_owner.notifyBrowseButtonsChanged();
    }

private:
    BrowseProcedureWindow& m_owner;
};

BrowseProcedureWindow::BrowseProcedureWindow(const ProcedureStart& start,
                                             const BrowseProcedure& decl, CountedOpen& opener)
    : ProcedureWindow(start), m_decl(decl), m_opener(opener)
{
    setWindowTitle(decl.list.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_questions = std::make_unique<ListQuestions>(opener);
    m_browse = new Host(*this, start.context->data(), *m_questions);
    layout->addWidget(m_browse, 1);
    if (!decl.buttons.empty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(6, 0, 6, 6);
        for (const BrowseButtonDecl& b : decl.buttons) {
            auto* button = new QPushButton(b.text, this);
            button->setToolTip(b.tip);
            button->setAccessibleName(b.tip);
            const auto* action = &b.action;
            connect(button, &QPushButton::clicked, this, [this, action] {
                if (engine().isOpen() && *action)
                    (*action)(engine());
            });
            row->addWidget(button);
            m_buttons << button;
        }
        row->addStretch();
        layout->addLayout(row);
    }
    connect(m_browse, &BrowseWindow::closed, this, [this](int response) {
        setResponse(response);
        releaseFile();
        post(WindowEvent::CloseWindow);
    });
    resize(560, 360);
}

BrowseProcedureWindow::~BrowseProcedureWindow()
{
    if (engine().isOpen())
        engine().close();
    releaseFile();
}

void BrowseProcedureWindow::releaseFile()
{
    if (m_file)
        m_opener.close(*std::exchange(m_file, nullptr));
}

BrowseEngine& BrowseProcedureWindow::engine() const
{
    return m_browse->engine();
}

void BrowseProcedureWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Opened && !m_started) {
        m_started = true;
        // The list's file is held through the counted open for as long as the
        // window shows it, so that the forms it calls share the open file.
        m_file = context().data().file(m_decl.list.file);
        m_opener.open(*m_file);
        if (!m_browse->start(request())) {
            releaseFile();
            post(WindowEvent::CloseWindow);
            return;
        }
    } else if (event == WindowEvent::GainFocus && engine().isOpen()) {
        engine().gainFocus();
    }
    ProcedureWindow::handleWindowEvent(event, control);
}

void BrowseProcedureWindow::closeEvent(QCloseEvent* event)
{
    // A window waiting for its form stays; the base brings the form forward.
    if (!isWaiting() && engine().isOpen())
        m_browse->close();
    ProcedureWindow::closeEvent(event);
}

QCoro::Task<FormResult> BrowseProcedureWindow::callForm(int request)
{
    if (m_decl.form.isEmpty())
        co_return FormResult{};
    const int response = co_await call(m_decl.form, request);
    co_return FormResult{response, GlobalCodes::navigation};
}

bool BrowseProcedureWindow::isBrowseButtonEnabled(int id) const
{
    if (engine().toolbarMode() != 2)
        return false;
    for (const ToolbarButtonState& s : engine().toolbarStates())
        if (s.id == id)
            return s.enabled;
    return false;
}

QString BrowseProcedureWindow::browseButtonText(int id) const
{
    if (engine().toolbarMode() != 2)
        return {};
    for (const ToolbarButtonState& s : engine().toolbarStates())
        if (s.id == id)
            return s.tooltip;
    return {};
}

void BrowseProcedureWindow::browseButtonPressed(int id)
{
    if (engine().isOpen() && !isWaiting())
        engine().toolbarPressed(id);
}

} // namespace koral
