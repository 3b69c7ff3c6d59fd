#pragma once
// The content of a browse window (an MDI child): the sort tabs, the list, the
// locator entry where an order has one, the Insert, Change, Delete, Select,
// Close and Help buttons the declaration offers, and the status bar with the
// date and time rewritten on the window timer.

#include "engine/browse_engine.h"
#include "engine/widgets/browse_list_control.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

namespace koral {

// The questions a browse window asks; tests answer them in advance.
class BrowseQuestions
{
public:
    virtual ~BrowseQuestions() = default;
    virtual int popup(QWidget* parent, const QString& items) = 0;
    virtual void standardMessage(QWidget* parent, int number, const QString& argument) = 0;
};

// A popup menu at the mouse and a message box.
BrowseQuestions& defaultBrowseQuestions();

class BrowseWindow : public QWidget, public BrowseHost
{
    Q_OBJECT
public:
    BrowseWindow(const BrowseDecl& decl, DataContext& context, FormCaller& form,
                 BrowseQuestions& questions = defaultBrowseQuestions(), QWidget* parent = nullptr);
    ~BrowseWindow() override;

    BrowseEngine& engine() { return m_engine; }
    BrowseListControl* list() { return m_list; }
    QTabBar* tabs() { return m_tabs; }
    QLineEdit* locatorEntry() { return m_entry; }
    QPushButton* button(const QString& text) const; // by its text without "&"
    QString statusText(int part) const;

    // Opens with the request code; false when another window of the same
    // browse was open and has been brought forward instead.
    bool start(int request = 0);

    // BrowseHost
    int popup(const QString& items) override;
    void standardMessage(int number, const QString& argument) override;
    void closeWindow() override;
    void bringForward() override;
    void stateChanged() override;
    void help() override;

signals:
    void closed(int response);
    void helpRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    BrowseListControl* m_list;
    BrowseEngine m_engine;
    BrowseQuestions& m_questions;
    QTabBar* m_tabs;
    QLabel* m_entryLabel = nullptr;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_status[2];
    QTimer* m_timer;
    bool m_started = false;
    bool m_opened = false;
    bool m_closing = false;
};

} // namespace koral
