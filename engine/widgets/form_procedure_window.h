#pragma once
// How every update form runs as a procedure: called through the window
// services, the form window for the procedure's FormDecl on its caller's
// context, the browse lists embedded in its tabs (whose Insert, Change and
// Delete call their own forms through the window services), and the response
// and navigation code it leaves for its caller. While the window is active it
// serves the frame toolbar. Register a form so:
//
//   services.registerProcedure("UPDATEWEBTYPES", [&](const ProcedureStart& s) {
//       return new FormProcedureWindow(s, updateWebTypes(), opener);
//   });

#include "data/counted_open.h"
#include "engine/browse_engine.h"
#include "engine/browse_target.h"
#include "engine/form_decl.h"
#include "engine/widgets/window_services.h"

#include <memory>
#include <vector>

class QCloseEvent;

namespace koral {

class FormWindow;

class FormProcedureWindow : public ProcedureWindow, public BrowseTarget
{
    Q_OBJECT
public:
    FormProcedureWindow(const ProcedureStart& start, const FormDecl& decl, CountedOpen& opener);
    ~FormProcedureWindow() override;
    // The form's opening size, so that its child window opens showing all of it.
    QSize sizeHint() const override;
    // A delete asks its question and deletes without a window.
    bool showsWindow() const override;

    FormWindow& form() const { return *m_form; }
    // OK, Cancel and Help below the form, shown while the form scrolls
    // inside a window too small for it; nullptr when the form has none.
    QWidget* buttonStrip() const { return m_strip; }
    // The browse engine of embedded list `list` (FormDecl::lists), or nullptr.
    BrowseEngine* embeddedList(int list) const;
    class EmbeddedList;

    // BrowseTarget
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;
    void browseButtonPressed(int id) override;

protected:
    void handleWindowEvent(WindowEvent event, int control) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<> run();
    void formClosed();

    const FormDecl& m_decl;
    FormWindow* m_form;
    QWidget* m_strip = nullptr;
    std::vector<std::unique_ptr<EmbeddedList>> m_lists;
    std::unique_ptr<QCoro::Task<>> m_running;
    bool m_started = false;
    QSize m_openingSize;
    bool m_formDone = false;
};

// The browse declaration of a list embedded in a form.
BrowseDecl embeddedBrowseDecl(const FormListDecl& list, const QString& tab);

} // namespace koral
