#include "engine/widgets/widget_asker.h"

#include "engine/widgets/message_box_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
        request.folder
            ? QFileDialog::getExistingDirectory(QApplication::activeWindow(), request.title,
                                                request.fileName.trimmed())
        : request.save
            ? QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title,
                                           request.fileName.trimmed(), dialogFilter(request))
            : QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                           request.fileName.trimmed(), dialogFilter(request));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> WidgetAsker::text(const TextRequest& request)
{
    TextQuestionDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

std::optional<QStringList> WidgetAsker::fields(const FieldsRequest& request)
{
    TextQuestionDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.texts();
}

namespace {

FieldsRequest oneField(const TextRequest& request)
{
    FieldsRequest r;
    r.caption = request.caption;
    r.labels = QStringList{request.label};
    r.texts = QStringList{request.text};
    if (request.refusal)
        r.refusal = [refusal = request.refusal](const QStringList& lines) {
            return refusal(lines.first());
        };
    return r;
}

} // namespace

TextQuestionDialog::TextQuestionDialog(const TextRequest& request, QWidget* parent)
    : TextQuestionDialog(oneField(request), parent)
{}

TextQuestionDialog::TextQuestionDialog(FieldsRequest request, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_refusal(new QLabel(this)), m_ok(nullptr)
{
    setWindowTitle(m_request.caption);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < m_request.labels.size(); ++i) {
        auto* field = new QLineEdit(this);
        auto* label = new QLabel(m_request.labels.at(i), this);
        label->setBuddy(field);
        layout->addWidget(label);
        field->setText(m_request.texts.value(i));
        field->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
        layout->addWidget(field);
        connect(field, &QLineEdit::textChanged, this, &TextQuestionDialog::check);
        m_fields.append(field);
    }
    m_refusal->setWordWrap(true);
    m_refusal->setAccessibleName(tr("Why not"));
    layout->addWidget(m_refusal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    check();
}

QString TextQuestionDialog::text() const
{
    return m_fields.first()->text();
}

QStringList TextQuestionDialog::texts() const
{
    QStringList lines;
    for (const QLineEdit* field : m_fields)
        lines.append(field->text());
    return lines;
}

void TextQuestionDialog::check()
{
    const QString why = m_request.refusal ? m_request.refusal(texts()) : QString();
    m_refusal->setText(why);
    m_refusal->setVisible(!why.isEmpty());
    m_ok->setEnabled(why.isEmpty());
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

std::optional<PrintSetup> WidgetAsker::printSetup(const PrintSetupRequest& request)
{
    PrintSetupDialog dialog(request, MessageBoxPresenter::askingWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.setup();
}

void applyPrintChoice(QPrinter& printer, const PrintChoice& choice)
{
    if (choice.printer.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.pdfFile);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(choice.printer);
    }
    if (choice.fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(choice.fromPage, qMax(choice.fromPage, choice.toPage));
    } else {
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(0, 0);
    }
    printer.setCopyCount(qMax(1, choice.copies));
}

PrintChoice printChoiceOf(const QPrinter& printer)
{
    PrintChoice c;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        c.pdfFile = printer.outputFileName();
    else
        c.printer = printer.printerName();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        c.fromPage = printer.fromPage();
        c.toPage = printer.toPage();
    }
    c.copies = printer.copyCount();
    return c;
}

std::optional<PrintChoice> WidgetAsker::printDialog(const PrintRequest& request)
{
    QPrinter printer;
    applyPrintChoice(printer, request.current);
    QPrintDialog dialog(&printer, MessageBoxPresenter::askingWindow());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(request.title.isEmpty() ? QStringLiteral("Print")
                                                  : QStringLiteral("Print %1").arg(request.title));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (request.pageCount > 0)
        dialog.setMinMax(1, request.pageCount);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printChoiceOf(printer);
}

QPageSize pageSizeOfKey(const QString& key)
{
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom && QPageSize::key(size) == key)
            return QPageSize(size);
    }
    return {};
}

PrintSetupDialog::PrintSetupDialog(const PrintSetupRequest& request, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintSetup"));
    setWindowTitle(QStringLiteral("Print Setup"));
    auto* form = new QFormLayout(this);

    m_printer = new QComboBox(this);
    m_printer->setAccessibleName(QStringLiteral("Printer"));
    for (const QString& name : request.printers)
        m_printer->addItem(name, name);
    m_printer->addItem(QString::fromLatin1(NoPrinterText), QString());
    const int printer = m_printer->findData(request.current.printer);
    m_printer->setCurrentIndex(printer >= 0 ? printer : m_printer->count() - 1);
    form->addRow(QStringLiteral("&Printer:"), m_printer);

    m_paper = new QComboBox(this);
    m_paper->setAccessibleName(QStringLiteral("Paper"));
    for (const QString& key : request.papers) {
        const QPageSize size = pageSizeOfKey(key);
        m_paper->addItem(size.isValid() ? size.name() : key, key);
    }
    m_paper->setCurrentIndex(qMax(0, m_paper->findData(request.current.paper)));
    form->addRow(QStringLiteral("Pa&per:"), m_paper);

    auto* orientation = new QWidget(this);
    auto* row = new QHBoxLayout(orientation);
    row->setContentsMargins(0, 0, 0, 0);
    m_portrait = new QRadioButton(QStringLiteral("P&ortrait"), orientation);
    m_landscape = new QRadioButton(QStringLiteral("&Landscape"), orientation);
    m_portrait->setAccessibleName(QStringLiteral("Portrait"));
    m_landscape->setAccessibleName(QStringLiteral("Landscape"));
    (request.current.landscape ? m_landscape : m_portrait)->setChecked(true);
    row->addWidget(m_portrait);
    row->addWidget(m_landscape);
    row->addStretch();
    form->addRow(QStringLiteral("Orientation:"), orientation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PrintSetup PrintSetupDialog::setup() const
{
    return {m_printer->currentData().toString(), m_paper->currentData().toString(),
            m_landscape->isChecked()};
}

} // namespace koral
