#pragma once
// Keeps a form's display areas in step with the lists embedded in its tabs:
// fields of a listed file that the form shows beside its list (carried in
// every row as hot fields) are shown anew whenever that list shows other
// rows or highlights another one.

#include <QObject>
#include <QPointer>
#include <QSet>

namespace koral {

class FormProcedureWindow;
class FormWindow;

class EmbeddedListFollower : public QObject
{
    Q_OBJECT
public:
    // Follows every list window that appears in the list areas of window's
    // form; lives as long as window.
    static void attach(FormProcedureWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EmbeddedListFollower(FormProcedureWindow& window);
    void follow(QObject* child);
    void showLater();

    QPointer<FormWindow> m_form; // may outlive the window while its call ends
    QSet<QObject*> m_followed;
    bool m_pending = false;
};

} // namespace koral
