#pragma once
// Opens the form of an item or a web page found by its URL, on the caller's
// context, as a list's Change does: the window waits until the form closes.

#include "catalog/url_duplicates.h"

#include <QCoro/QCoroTask>
#include <QPushButton>

namespace koral {

class CountedOpen;
class ProcedureWindow;

// True when the record was found and its form ran.
QCoro::Task<bool> openUrlRecordForm(ProcedureWindow& window, CountedOpen& opener, UrlRecord record);

// A push button of the result windows.
QPushButton* resultButton(const QString& text, QWidget* parent);

} // namespace koral
