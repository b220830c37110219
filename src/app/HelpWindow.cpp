/*
 * Shows help pages from the compiled-in resource folder named by helpFile. A splitter holds a tab
 * widget with contents and index browsers, and beside it a page browser. Links clicked in either
 * list open in the page browser instead of in the list. JumpToTopic and Finder choose which page
 * and tab show. All three browsers resolve relative names against the same resource root.
 */
#include "app/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>

// The pages are compiled into a static library; its resources need an explicit
// start, from outside any namespace.
static void initHelpResources() { Q_INIT_RESOURCE(help); }

namespace vtl {

THelpWindow::THelpWindow(const QString& helpFile, QWidget* parent) : QDialog(parent) {
    initHelpResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Vistranel 帮助"));
    resize(760, 520);
    root_ = QStringLiteral(":/") + helpFile + QLatin1Char('/');
    // Validity rests only on contents.html existing; when it is missing, neither list loads a
    // source.
    valid_ = QFile::exists(root_ + QStringLiteral("contents.html"));

    auto* split = new QSplitter(this);
    tabs_ = new QTabWidget(split);
    contents_ = new QTextBrowser(tabs_);
    index_ = new QTextBrowser(tabs_);
    page_ = new QTextBrowser(split);
    contents_->setAccessibleName(QStringLiteral("帮助目录"));
    index_->setAccessibleName(QStringLiteral("帮助索引"));
    page_->setAccessibleName(QStringLiteral("Vistranel 帮助"));
    for (QTextBrowser* b : {contents_, index_, page_}) b->setSearchPaths({root_});
    // Links in the two lists open in the page pane.
    for (QTextBrowser* b : {contents_, index_}) {
        // With link opening off, a click only raises anchorClicked, so the list keeps showing its
        // own page.
        b->setOpenLinks(false);
        connect(b, &QTextBrowser::anchorClicked, page_, [this](const QUrl& u) { page_->setSource(u); });
    }
    tabs_->addTab(contents_, QStringLiteral("目录"));
    tabs_->addTab(index_, QStringLiteral("索引"));
    split->setStretchFactor(1, 3);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(split);
    if (valid_) {
        contents_->setSource(QUrl(QStringLiteral("contents.html")));
        index_->setSource(QUrl(QStringLiteral("index.html")));
    }
}

void THelpWindow::JumpToTopic(const QString& topic) {
    page_->setSource(QUrl(topic + QStringLiteral(".html")));
    tabs_->setCurrentWidget(contents_);
}

void THelpWindow::Finder(int data) {
    tabs_->setCurrentWidget(data == 1 ? index_ : contents_);
    // The product topic loads only when no page has been shown yet, so an earlier topic stays.
    if (page_->source().isEmpty()) page_->setSource(QUrl(kProductTopic + QStringLiteral(".html")));
}

}  // namespace vtl
