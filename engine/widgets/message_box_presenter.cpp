#include "engine/widgets/message_box_presenter.h"

#include <cstdlib>
#include <QApplication>
#include <QMessageBox>

namespace koral {

namespace {

struct ButtonMap
{
    int ours;
    QMessageBox::StandardButton qt;
};

constexpr ButtonMap buttonMap[] = {
    {ButtonOk, QMessageBox::Ok},
    {ButtonYes, QMessageBox::Yes},
    {ButtonNo, QMessageBox::No},
    {ButtonCancel, QMessageBox::Cancel},
};

} // namespace

std::unique_ptr<QMessageBox> MessageBoxPresenter::makeBox(const MessageRequest& request,
                                                          QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption);
    box->setText(QString(request.text).replace(u'|', u'\n'));
    box->setIcon(request.icon == MessageIcon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::Information);
    QMessageBox::StandardButtons buttons;
    for (const ButtonMap& b : buttonMap)
        if (request.buttons & b.ours)
            buttons |= b.qt;
    box->setStandardButtons(buttons);
    for (const ButtonMap& b : buttonMap)
        if (request.defaultButton == b.ours)
            box->setDefaultButton(b.qt);
    box->setAccessibleName(request.caption);
    return box;
}

int MessageBoxPresenter::answerOf(int standardButton)
{
    for (const ButtonMap& b : buttonMap)
        if (standardButton == b.qt)
            return b.ours;
    return ButtonCancel;
}

int MessageBoxPresenter::present(const MessageRequest& request)
{
    auto box = makeBox(request, m_parent);
    const int pressed = box->exec();
    // Closing the box without a button counts as Cancel where there is one,
    // else as the only button.
    if (pressed == QMessageBox::NoButton || pressed == QMessageBox::Escape) {
        if (request.buttons & ButtonCancel)
            return ButtonCancel;
        return request.buttons == ButtonOk ? ButtonOk : request.defaultButton;
    }
    return answerOf(pressed);
}

void MessageBoxPresenter::halt(const QString& text)
{
    MessageRequest request;
    request.caption = QApplication::applicationDisplayName();
    request.text = text;
    makeBox(request, m_parent)->exec();
    std::exit(EXIT_FAILURE);
}

} // namespace koral
