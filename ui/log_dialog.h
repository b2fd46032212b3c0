#pragma once
// The log dialog "Velmora Log": the program's log lines in a list that scrolls sideways
// over 800 pixels, the banner, "&Clear" to empty the log and "&OK" to close.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace velmora::ui {

class LogDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogDialog(QWidget* parent = nullptr);

    // Empties the list and the log store; the dialog stays open.
    void ClearLog();

    QListWidget* list() const { return list_; }
    QPushButton* clearButton() const { return clear_; }

    // Runs the dialog modally over `parent`.
    static void ShowLog(QWidget* parent);

private:
    void AddLine(const std::string& line);

    QListWidget* list_;
    QPushButton* clear_;
};

}  // namespace velmora::ui
