#include "engine/widgets/widget_asker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace koral {

namespace {

QMessageBox::StandardButton standardOf(int b)
{
    switch (b) {
    case button::Ok:
        return QMessageBox::Ok;
    case button::Yes:
        return QMessageBox::Yes;
    case button::No:
        return QMessageBox::No;
    case button::Abort:
        return QMessageBox::Abort;
    case button::Retry:
        return QMessageBox::Retry;
    case button::Ignore:
        return QMessageBox::Ignore;
    case button::Cancel:
        return QMessageBox::Cancel;
    case button::Help:
        return QMessageBox::Help;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void WidgetAsker::install()
{
    static WidgetAsker asker;
    ask::install(&asker);
}

int WidgetAsker::message(const MessageRequest& request)
{
    QMessageBox box(iconOf(request.icon), request.caption, request.displayText(),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QList<QPair<QAbstractButton*, int>> buttons;
    const int defaultAnswer = request.effectiveDefault();
    for (int answer : request.answers()) {
        QAbstractButton* b = request.custom.isEmpty()
                                 ? box.addButton(standardOf(answer))
                                 : box.addButton(request.custom.at(answer - 1),
                                                 QMessageBox::AcceptRole);
        if (answer == defaultAnswer)
            box.setDefaultButton(qobject_cast<QPushButton*>(b));
        buttons.append({b, answer});
    }
    box.exec();
    for (const auto& [b, answer] : buttons)
        if (box.clickedButton() == b)
            return answer;
    // Closed with Escape or the title bar: the box's escape button, else the default.
    return request.answers().contains(button::Cancel) ? button::Cancel : defaultAnswer;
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
    const QString chosen = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), request.title, request.fileName.trimmed(),
        dialogFilter(request));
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
