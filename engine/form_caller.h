#pragma once
// Calling an update form and awaiting it. The request code goes in; the
// response code (1 completed, 2 cancelled) and the navigation code the form
// left (0, 2000, 2004 to 2009) come out. The form works on the caller's record
// buffers: for change and delete the caller has put the record there, and an
// insert leaves the added record there and as the file's current record.

#include <qcoro/qcorotask.h>

namespace koral {

struct FormResult
{
    int response = 2;
    int navigation = 0;
};

class FormCaller
{
public:
    virtual ~FormCaller() = default;
    virtual QCoro::Task<FormResult> callForm(int request) = 0;
};

} // namespace koral
