#pragma once
// The questions of the programs, asked with real widgets: QMessageBox,
// QFileDialog, QMenu and the printer set-up dialog. Installed once at start-up with
// WidgetAsker::install().

#include "engine/ask.h"

#include <QDialog>
#include <QPageSize>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenu;
class QPrinter;
class QRadioButton;
class QWidget;

namespace koral {

class WidgetAsker : public Asker
{
public:
    // Installs a process-wide WidgetAsker (safe to call more than once).
    static void install();

    int message(const MessageRequest& request) override;
    int choice(const ChoiceRequest& request) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;
    std::optional<QString> text(const TextRequest& request) override;
    std::optional<QStringList> fields(const FieldsRequest& request) override;
    int popup(const PopupMenu& menu, const QPoint& at) override;
    std::optional<PrintSetup> printSetup(const PrintSetupRequest& request) override;
    // The system's print dialog, started from the request's choices.
    std::optional<PrintChoice> printDialog(const PrintRequest& request) override;

    // The QMenu for a popup text; each action's data is its item number.
    static QMenu* buildMenu(const PopupMenu& menu, QWidget* parent = nullptr);
    // The filter text QFileDialog takes: "All Files (*)".
    static QString dialogFilter(const FileRequest& request);
};

// A print choice onto a printer (a PDF file when it names no printer), and
// back: the printer's own settings as a print choice.
void applyPrintChoice(QPrinter& printer, const PrintChoice& choice);
PrintChoice printChoiceOf(const QPrinter& printer);

// The paper of a key such as "A4"; an invalid size for a key it does not know.
QPageSize pageSizeOfKey(const QString& key);

// Lines of text to type, each in a labelled field: OK is offered only while
// the request takes them, and the reason it does not is shown under the fields.
class TextQuestionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TextQuestionDialog(const TextRequest& request, QWidget* parent = nullptr);
    explicit TextQuestionDialog(FieldsRequest request, QWidget* parent = nullptr);
    QString text() const;
    QStringList texts() const;

    QLineEdit* field(int i = 0) const { return m_fields.at(i); }
    QLabel* refusalLabel() const { return m_refusal; }
    QPushButton* okButton() const { return m_ok; }

private:
    void check();

    FieldsRequest m_request;
    QList<QLineEdit*> m_fields;
    QLabel* m_refusal;
    QPushButton* m_ok;
};

// Printer, paper and orientation in one dialog. With no printer installed it
// still offers printing to a PDF file.
class PrintSetupDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* NoPrinterText = "PDF file (no printer)";

    explicit PrintSetupDialog(const PrintSetupRequest& request, QWidget* parent = nullptr);
    PrintSetup setup() const;

    QComboBox* printerBox() const { return m_printer; }
    QComboBox* paperBox() const { return m_paper; }
    QRadioButton* portraitButton() const { return m_portrait; }
    QRadioButton* landscapeButton() const { return m_landscape; }

private:
    QComboBox* m_printer;
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace koral
