#include "engine/widgets/widget_asker.h"

#include "engine/widgets/message_box_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace koral {

void WidgetAsker::install()
{
    static WidgetAsker asker;
    ask::install(&asker);
}

int WidgetAsker::message(const MessageRequest& request)
{
    return MessageBoxPresenter(MessageBoxPresenter::askingWindow()).present(request);
}

int WidgetAsker::choice(const ChoiceRequest& request)
{
    MessageRequest base;
    base.caption = request.caption;
    base.text = request.text;
    base.icon = request.icon;
    base.buttons = 0;
    auto box = MessageBoxPresenter::makeBox(base, MessageBoxPresenter::askingWindow());
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* b = box->addButton(request.buttons.at(i), QMessageBox::AcceptRole);
        if (i + 1 == request.defaultButton)
            box->setDefaultButton(b);
        buttons.append(b);
    }
    // Escape presses the last button, where such boxes put Cancel.
    box->setEscapeButton(buttons.last());
    box->exec();
    const int pressed = int(buttons.indexOf(box->clickedButton())) + 1;
    return pressed > 0 ? pressed : int(buttons.size());
}

QString WidgetAsker::dialogFilter(const FileRequest& request)
{
    QStringList out;
    for (const FileRequest::Filter& f : request.filters()) {
        QStringList patterns;
        for (QString p : f.patterns) {
            // "*.*" means every file; here file names need not have a dot.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            patterns.append(p);
        }
        out.append(QStringLiteral("%1 (%2)").arg(f.description, patterns.join(QLatin1Char(' '))));
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<QString> WidgetAsker::chooseFile(const FileRequest& request)
{
    const QString chosen =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                     request.fileName.trimmed(), dialogFilter(request));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QMenu* WidgetAsker::buildMenu(const PopupMenu& menu, QWidget* parent)
{
    auto* m = new QMenu(parent);
    for (const PopupItem& item : menu.entries()) {
        if (item.separator) {
            m->addSeparator();
            continue;
        }
        QAction* a = m->addAction(item.text);
        a->setEnabled(item.enabled);
        a->setCheckable(item.checkable);
        a->setChecked(item.checked);
        a->setData(item.number);
    }
    return m;
}

int WidgetAsker::popup(const PopupMenu& menu, const QPoint& at)
{
    std::unique_ptr<QMenu> m(buildMenu(menu));
    QAction* chosen = m->exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace koral
