#pragma once
// Presents the standard messages of the storage layer as Qt message boxes.

#include "data/message_presenter.h"

#include <memory>
#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace koral {

class MessageBoxPresenter : public MessagePresenter
{
public:
    // Boxes centre on `asking`; without one, on the window asking at the time.
    explicit MessageBoxPresenter(QWidget* asking = nullptr) : m_parent(asking) {}

    int present(const MessageRequest& request) override;
    // Shows the halt text and ends the process (exit code 1).
    void halt(const QString& text) override;

    // The box for a request, not yet shown: "|" in the text starts a new line,
    // the buttons and the default button are those of the request. It opens
    // centred on `asking` (kept on its screen), over the window that holds it.
    static std::unique_ptr<QMessageBox> makeBox(const MessageRequest& request,
                                                QWidget* asking = nullptr);
    // The window that asks a question now: the child window holding the focus,
    // else the active window.
    static QWidget* askingWindow();
    // The presenter's button value for a pressed standard button.
    static int answerOf(int standardButton);

private:
    QPointer<QWidget> m_parent;
};

} // namespace koral
