#pragma once
#include <QDialog>

class QTabWidget;
class QTextBrowser;

namespace vtl {

// The help system: the pages of the help file named by the application's
// help-file setting, with a contents and an index tab.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(const QString& helpFile, QWidget* parent = nullptr);

    bool isValid() const { return valid_; }
    // Shows the topic page `topic` + ".html".
    void JumpToTopic(const QString& topic);
    // The topics window: data 1 opens the index, 0 the contents.
    void Finder(int data);

    QTabWidget* tabs() const { return tabs_; }
    QTextBrowser* page() const { return page_; }

private:
    QString root_;
    bool valid_ = false;
    QTabWidget* tabs_ = nullptr;
    QTextBrowser* contents_ = nullptr;
    QTextBrowser* index_ = nullptr;
    QTextBrowser* page_ = nullptr;
};

// HELP_FINDER, as the Help menu sends it.
constexpr int HELP_FINDER = 11;
// The product family's topic that the first Help item jumps to.
inline const QString kProductTopic = QStringLiteral("vistranel");

}  // namespace vtl
