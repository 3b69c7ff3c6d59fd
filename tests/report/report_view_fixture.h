#pragma once
// The report's joined view over the catalogue files of the current folder,
// opened through a counted open of its own, as a report task opens it.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "report/report_view.h"

#include <memory>

namespace koral::test {

struct ReportViewFiles
{
    ScriptedPresenter presenter;
    std::unique_ptr<StandardMessages> messages;
    std::unique_ptr<CountedOpen> opener;
    std::unique_ptr<DataContext> context;
    std::unique_ptr<ReportView> view;

    void setUp()
    {
        messages = std::make_unique<StandardMessages>(presenter);
        opener = std::make_unique<CountedOpen>(*messages);
        context = std::make_unique<DataContext>(Edition::Full);
        view = std::make_unique<ReportView>(*context, *opener);
    }
    void tearDown()
    {
        view.reset();
        context.reset();
        opener.reset();
        messages.reset();
    }
};

} // namespace koral::test
