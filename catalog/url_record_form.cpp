#include "catalog/url_record_form.h"

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/keyed_file.h"
#include "engine/widgets/window_services.h"

namespace koral {

QCoro::Task<bool> openUrlRecordForm(ProcedureWindow& window, CountedOpen& opener, UrlRecord record)
{
    // The context (and so the file) is held until the file is closed, even
    // when the window closes while its form is open.
    const WindowContextPtr context = window.contextPtr();
    KeyedFile* f = context->data().file(record.file);
    if (!f)
        co_return false;
    opener.open(*f);
    f->buffer().clear();
    f->buffer().setValue(record.idField(), record.id);
    const bool found = f->isOpen() && f->get(record.primaryKey()) == NoError;
    if (found)
        co_await window.call(record.form(), GlobalCodes::ChangeRecord);
    opener.close(*f);
    co_return found;
}

QPushButton* resultButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace koral
