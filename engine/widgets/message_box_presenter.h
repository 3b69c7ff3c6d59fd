#pragma once
// Presents the standard messages of the storage layer as Qt message boxes.

#include "data/message_presenter.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace koral {

class MessageBoxPresenter : public MessagePresenter
{
public:
    explicit MessageBoxPresenter(QWidget* parent = nullptr) : m_parent(parent) {}

    int present(const MessageRequest& request) override;
    // Shows the halt text and ends the process (exit code 1).
    void halt(const QString& text) override;

    // The box for a request, not yet shown: "|" in the text starts a new line,
    // the buttons and the default button are those of the request.
    static std::unique_ptr<QMessageBox> makeBox(const MessageRequest& request,
                                                QWidget* parent = nullptr);
    // The presenter's button value for a pressed standard button.
    static int answerOf(int standardButton);

private:
    QWidget* m_parent;
};

} // namespace koral
