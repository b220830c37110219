// The image browser: the folder tree, the thumbnail panel and the document list.
#include "app/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QListWidget>
#include <QMdiArea>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/ChildWin.h"
#include "browser/FolderListing.h"
#include "ui/ThumbnailView.h"

namespace vtl {

// Builds the folder tree's model and the thumbnail panel, then connects their signals. The model
// is parented to the tree, so it lives as long as the tree does.
void TMainForm::buildBrowser() {
    // Folders only, from the file-system root, with the home folder open and
    // selected; icons come from the desktop theme through the model's icon
    // provider. The tree does not follow changes on disk.
    auto* model = new QFileSystemModel(ShellTreeView1);
    model->setObjectName(QStringLiteral("ShellTreeModel"));
    model->setOption(QFileSystemModel::DontWatchForChanges, true);
    model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    model->setRootPath(QStringLiteral("/"));
    ShellTreeView1->setModel(model);
    // Only the name column stays; QFileSystemModel also provides size, type and date columns.
    for (int c = 1; c < model->columnCount(); ++c) ShellTreeView1->hideColumn(c);
    ShellTreeView1->setRootIndex(model->index(QStringLiteral("/")));
    ShellTreeView1->setIndentation(19);
    // A home folder the model cannot find gives an invalid index, and the tree then opens with
    // nothing selected.
    const QModelIndex home = model->index(QDir::homePath());
    if (home.isValid()) {
        ShellTreeView1->setCurrentIndex(home);
        ShellTreeView1->expand(home);
        ShellTreeView1->scrollTo(home);
    }
    // A right click selects the folder under the mouse.
    ShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShellTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = ShellTreeView1->indexAt(p);
        if (i.isValid()) ShellTreeView1->setCurrentIndex(i);
    });
    // This is connected after the home folder has been selected, so that first selection lists no
    // thumbnails. Later changes do, including the ones a right click makes.
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { run(&TMainForm::ShellTreeView1Change); });

    auto* layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(0, 0, 0, 0);
    ThumbnailView1 = new TThumbnailView(Panel3);
    layout->addWidget(ThumbnailView1);
    connect(ThumbnailView1, &TThumbnailView::beforeImageDraw, this, &TMainForm::ThumbnailView1BeforeImageDraw);
    connect(ThumbnailView1, &TThumbnailView::mouseDown, this, &TMainForm::ThumbnailView1MouseDown);
    connect(ThumbnailView1, &TThumbnailView::doubleClicked, this, [this] { run(&TMainForm::ThumbnailView1DblClick); });
}

// Each change of folder empties the panel and refills it from the new folder. The panel is shown
// again if it was hidden.
void TMainForm::ShellTreeView1Change() {
    if (!ShellTreeView1 || !ThumbnailView1) return;
    if (Panel3->isHidden()) Panel3->show();
    ThumbnailView1->clear();
    // The matching UnlockUpdate is in Finish's destructor, so the early return for an empty path
    // still unlocks painting.
    ThumbnailView1->LockUpdate();
    // Painting resumes and the cursor comes back however the listing ends.
    struct Finish {
        TThumbnailView* view;
        bool busy = false;
        ~Finish() {
            view->UnlockUpdate();
            if (busy) QApplication::restoreOverrideCursor();
        }
    } finish{ThumbnailView1};
    const auto* model = qobject_cast<const QFileSystemModel*>(ShellTreeView1->model());
    const QString folder = model ? model->filePath(ShellTreeView1->currentIndex()) : QString();
    if (folder.isEmpty()) return;
    // encodeName turns the folder into local file-name bytes for the listing, and decodeName turns
    // each listed path back.
    for (const std::string& path : listPictureFiles(QFile::encodeName(folder).toStdString())) {
        // The wait cursor goes up only once a first picture is found, so an empty folder never
        // shows it. busy tells Finish whether there is a cursor to restore.
        if (!finish.busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            finish.busy = true;
        }
        const QString file = QFile::decodeName(path.c_str());
        // The index that appendImageFile returns becomes the number shown above the thumbnail.
        const int i = ThumbnailView1->appendImageFile(file);
        TThumbnailView::Entry& e = ThumbnailView1->entry(i);
        e.topText = QString::number(i);
        e.bottomText = QFileInfo(file).fileName();
        e.bottomTextBackground = QColor(208, 239, 239);
    }
}

// Fills the entry's info text just before it is drawn, for example "640x480x24bit" for a 640 by
// 480 picture at 24 bits.
void TMainForm::ThumbnailView1BeforeImageDraw(int index) {
    TThumbnailView::Entry& e = ThumbnailView1->entry(index);
    e.infoText = QStringLiteral("%1x%2x%3bit").arg(e.width).arg(e.height).arg(e.bitsPerPixel);
}

// Tag carries the index under the mouse press over to ThumbnailView1DblClick.
void TMainForm::ThumbnailView1MouseDown(int x, int y) { ThumbnailView1->Tag = ThumbnailView1->imageAt(QPoint(x, y)); }

void TMainForm::ThumbnailView1DblClick() {
    const int i = ThumbnailView1->Tag;
    // A Tag that is negative or past the last entry opens nothing.
    if (i < 0 || i >= ThumbnailView1->count()) return;
    if (Panel3->isVisible()) Panel3->hide();
    OpenDocument(ThumbnailView1->entry(i).fileName, false);
}

void TMainForm::SpeedButton11Click() { Panel3->setVisible(!Panel3->isVisible()); }

void TMainForm::ListBox1Click() {
    if (Panel3->isVisible()) Panel3->hide();
    const QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    const QString name = item->text();
    // Choosing the name of the document that is already active does nothing.
    if (const TMDIChild* active = activeDocument(); active && active->name() == name) return;
    // The last opened first; names compare exactly, letter case included.
    const QList<TMDIChild*> docs = documents();
    // The loop counts down from size, so an empty list never enters it and the index never goes
    // below zero.
    for (auto i = docs.size(); i-- > 0;) {
        if (docs[i]->name() != name) continue;
        docs[i]->show();
        mdiArea()->setActiveSubWindow(docs[i]);
        return;
    }
}

}  // namespace vtl
