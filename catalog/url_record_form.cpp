#include "catalog/url_record_form.h"

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "engine/ask.h"
#include "engine/widgets/window_services.h"

#include <algorithm>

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

bool openItemForm(WindowServices& services, CountedOpen& opener, const QString& id)
{
    UrlRecord record;
    record.file = QStringLiteral("NETADDR");
    record.id = id;
    const FileDecl& decl = *Dictionary::file(record.file);
    const int size = decl.fields[size_t(decl.fieldIndex(record.idField().section(u':', 1)))].size;
    const bool readable =
        !id.trimmed().isEmpty() && id.size() <= size &&
        std::none_of(id.begin(), id.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
    bool opened = false;
    if (readable) {
        const WindowContextPtr context = WindowContext::create(services.edition());
        KeyedFile* f = context->data().file(record.file);
        opener.open(*f);
        f->buffer().clear();
        f->buffer().setValue(record.idField(), id);
        // The form opens the file for itself: it stays open while the form
        // is.
        if (f->isOpen() && f->get(record.primaryKey()) == NoError)
            opened = services.startOn(record.form(), context, GlobalCodes::ChangeRecord);
        opener.close(*f);
        if (opened)
            return true;
    }
    const QString shown = readable ? id.trimmed() : QStringLiteral("asked for");
    ask::message(QStringLiteral("Open Item"),
                 QStringLiteral("The catalogue has no item %1.").arg(shown),
                 MessageIcon::Warning);
    return false;
}

QPushButton* resultButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace koral
