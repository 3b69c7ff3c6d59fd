#pragma once
// Opens the form of an item or a web page found by its URL, on the caller's
// context, as a list's Change does: the window waits until the form closes.

#include "catalog/url_duplicates.h"

#include <QCoro/QCoroTask>
#include <QPushButton>

namespace koral {

class CountedOpen;
class ProcedureWindow;
class WindowServices;

// True when the record was found and its form ran.
QCoro::Task<bool> openUrlRecordForm(ProcedureWindow& window, CountedOpen& opener, UrlRecord record);

// Opens the item form on the catalogue item with this ID in a window of its
// own, as asked from outside the program (a second start, the browser's
// button). An ID that cannot be one, or that no item has, is told in a
// message instead. True when the form opened.
bool openItemForm(WindowServices& services, CountedOpen& opener, const QString& id);

// A push button of the result windows.
QPushButton* resultButton(const QString& text, QWidget* parent);

} // namespace koral
