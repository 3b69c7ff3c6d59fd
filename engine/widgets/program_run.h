#pragma once
// What both programs do from main() to the end: the runtime check, the
// dialogs, the storage services, the calendar behind the forms, the window
// services, and the frame.

#include "data/startup.h"
#include "data/storage_services.h"
#include "engine/secrets_key.h"
#include "engine/widgets/form_window.h"
#include "engine/widgets/frame_base.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/upgrade_progress_window.h"
#include "engine/widgets/widget_asker.h"
#include "engine/widgets/window_services.h"

#include <functional>
#include <QApplication>
#include <QElapsedTimer>

namespace koral {

// The calendar lives above this layer: the program hands it in.
using DatePicker = FormWindow::DatePicker;
using ProcedureRegistration = std::function<void(WindowServices&)>;

template <class Frame>
int runProgram(int argc, char** argv, Edition edition, const DatePicker& datePicker,
               const ProcedureRegistration& registerProcedures)
{
    QElapsedTimer started;
    started.start();
    // A runtime other than the one the program was built for ends it at once.
    if (!Startup::initialise(edition))
        return 0;
    QApplication app(argc, argv);
    // Questions go to real dialogs; tests answer them in advance instead.
    WidgetAsker::install();
    // The full edition reads and writes access details with the key; the
    // viewer edition shows none and leaves them sealed as they are.
    if (edition == Edition::Full)
        SecretsKey::load();
    // Data files open through the counted open, which repairs and upgrades
    // them and reports through the standard messages.
    MessageBoxPresenter presenter;
    StorageServices storage(presenter);
    UpgradeProgressWindow upgradeWindow;
    upgradeWindow.attach(storage.upgrade());
    FormWindow::setDatePicker(datePicker);
    WindowServices services(edition);
    if (registerProcedures)
        registerProcedures(services);
    Frame frame;
    frame.useWindowServices(services);
    frame.restorePlacement();
    watchFirstPaint(&frame, started);
    frame.show();
    return app.exec();
}

} // namespace koral
