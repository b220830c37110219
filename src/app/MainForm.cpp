#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "app/AboutBox.h"
#include "app/AppGlobals.h"
#include "app/Artwork.h"
#include "app/ChildWin.h"
#include "dicom/DicomDetect.h"
#include "dicom/DicomPixels.h"
#include "dicom/gui/DicomReadForm.h"
#include "app/FileMenuStrip.h"
#include "app/HelpWindow.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Operation.h"
#include "ui/OperationRunner.h"
#include "view/ImageView.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/gui/Metafile.h"
#include "app/ToolIcons.h"
#include "app/UserFolders.h"

namespace vtl {

namespace {

QFont songti12() {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(12);
    return f;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vistranel分析--Ombrel"));
    setFont(songti12());
    resize(733, 518);
    buildMenus();
    buildToolBar();
    buildClientArea();
    buildDockPanel();
    buildStatusArea();
    buildBrowser();
    connectOperations();
    setupDicomTools();
    FormCreate();
}

TMainForm::~TMainForm() {
    // Work still running on a document finishes before the windows go.
    vtl::operationRunner().waitAll();
    // FormDestroy: the enabling rule stops following the active form.
    disconnect(mdiArea_, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    delete dicomReader_;
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
    // Metafiles render with QPainter, so their readers join the table once the application exists.
    static const bool metafiles = [] {
        vtl::registerMetafileCodecs();
        return true;
    }();
    (void)metafiles;
    // The folder of the program file, with a trailing delimiter; installed, the user's cache
    // folder stands in for it, so scratch files never go into the installation.
    app::ProgramDir() = app::programFolder(QCoreApplication::applicationDirPath());
    // The enabling rule follows the active document only: run on every focus change it would
    // also re-apply the zoom through the slider, undoing zooms beyond the slider's range.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateMenuItems(); });
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    Panel3->hide();  // FormShow
    // Without a window manager the main window is never activated, so the commands
    // get their first enabling here rather than from an activation.
    if (!shownOnce_) {
        shownOnce_ = true;
        UpdateMenuItems();
    }
}

void TMainForm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMainForm::FormActivate() { vtl::installLzwCoders(); }

// ---- hints, enabling ------------------------------------------------------

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        HintToStatusBar(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TMainForm::HintToStatusBar(const QString& hint) {
    if (StatusBar) StatusBar->showMessage(hint);
}

QList<QObject*> TMainForm::documentControls() const { return docControls_; }

QList<TMDIChild*> TMainForm::documents() const {
    QList<TMDIChild*> out;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* d = qobject_cast<TMDIChild*>(w)) out.push_back(d);
    return out;
}

TMDIChild* TMainForm::activeDocument() const { return qobject_cast<TMDIChild*>(mdiArea_->currentSubWindow()); }

void TMainForm::UpdateMenuItems() {
    if (updating_) return;
    updating_ = true;
    const TMDIChild* active = activeDocument();
    const int n = static_cast<int>(documents().size());
    for (QObject* o : docControls_) {
        if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(n > 0);
        else if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(n > 0);
    }
    // While an operation runs on the active document, its picture commands wait.
    const bool busy = active && active->ImageView1->document().busy();
    if (busy)
        for (QObject* o : docControls_)
            if (auto* a = qobject_cast<QAction*>(o); a && vtl::operations().findCommand(a->objectName().toStdString()))
                a->setEnabled(false);
    try {
        SpeedButton5Click();
        if (n > 0 && active) {
            TImageView* v = active->ImageView1;
            {
                const QSignalBlocker block(ComboBox1);
                // The same shortest form the slider rule writes.
                QLocale l;
                l.setNumberOptions(QLocale::OmitGroupSeparator);
                ComboBox1->setEditText(l.toString(v->zoom(), 'g', 15));
            }
            // The slider clamps; its rule runs only when the position really changes.
            TrackBar1->setValue(static_cast<int>(std::trunc(v->zoom() * 10)));
            Undo1->setEnabled(!busy && v->document().undo().canUndo());
        }
    } catch (...) {
        updating_ = false;
        throw;
    }
    updateDicomStatus();
    updating_ = false;
}

void TMainForm::setProgress(int percent) {
    const int value = std::clamp(percent, 0, 100);
    if (value == ProgressBar1->value()) return;
    ProgressBar1->setValue(value);
    // Opening and saving run on this thread: the bar is painted now, not when they end.
    ProgressBar1->repaint();
}

void TMainForm::run(void (TMainForm::*handler)()) { runGuarded([this, handler] { (this->*handler)(); }); }

void TMainForm::runGuarded(const std::function<void()>& f) {
    // The application's default handler: an exception ends the command with a message.
    try {
        f();
    } catch (const std::exception& e) {
        app::showError(this, QString::fromLocal8Bit(e.what()));
    }
}

// ---- the document list -----------------------------------------------------

int TMainForm::findListEntry(const QString& name) const {
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TMainForm::selectListEntry(const QString& name) {
    const int i = findListEntry(name);
    if (i != ListBox1->currentRow()) ListBox1->setCurrentRow(i);
}

void TMainForm::documentClosed(TMDIChild* doc) {
    const int i = findListEntry(doc->name());
    if (i >= 0 && doc->property("listed").toBool()) delete ListBox1->takeItem(i);
    // The enabling rule follows once the window is gone.
    QMetaObject::invokeMethod(this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
}

// ---- documents --------------------------------------------------------------

TMDIChild* TMainForm::makeDocumentWindow(const QString& name, bool listed) {
    auto* doc = new TMDIChild(mdiArea_);
    doc->setName(name);
    doc->saveHandler = [this](TMDIChild* d) { return saveDocument(d); };
    connect(doc, &TMDIChild::imageChanged, this, [this](bool canUndo) { Undo1->setEnabled(canUndo); });
    connect(doc, &TMDIChild::progress, this, &TMainForm::setProgress);
    connect(doc->ImageView1, &TImageView::busyChanged, this, [this] { UpdateMenuItems(); });
    connect(doc, &TMDIChild::activated, this, [this, doc] { selectListEntry(doc->name()); });
    connect(doc, &TMDIChild::documentClosed, this, &TMainForm::documentClosed);
    watchDicomView(doc);
    connect(doc, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
    });
    if (listed) {
        ListBox1->addItem(name);
        doc->setProperty("listed", true);
    }
    mdiArea_->addSubWindow(doc);
    doc->show();
    mdiArea_->setActiveSubWindow(doc);
    if (listed) selectListEntry(name);
    return doc;
}

TMDIChild* TMainForm::OpenDocument(const QString& fileName, bool isNew) {
    const bool blank = isNew || !QFileInfo::exists(fileName);
    // A file that cannot be opened for reading is an error; its window stays, unlisted.
    QString unreadable;
    if (!blank) {
        QFile probe(fileName);
        if (!probe.open(QIODevice::ReadOnly)) unreadable = probe.errorString();
    }
    // A DICOM file is read before its window is made: compressed pixel data
    // that cannot be decoded leaves nothing to show, so no document opens.
    const std::string path = QFile::encodeName(fileName).toStdString();
    const bool dicom = !blank && unreadable.isEmpty() && vtl::opensAsDicom(path);
    bool dicomPicture = false;
    QString failure;  // why the file gave no picture; empty when it was read
    if (dicom) {
        try {
            dicomPicture = loadDicom(fileName);
        } catch (const vtl::DicomDecodeError& e) {
            setProgress(0);
            app::showError(this, QStringLiteral("无法读取文件 %1:\n%2").arg(fileName, QString::fromLocal8Bit(e.what())));
            return nullptr;
        } catch (const vtl::ImageError& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    TMDIChild* doc = makeDocumentWindow(fileName, unreadable.isEmpty());
    if (!unreadable.isEmpty())
        throw vtl::ImageError(("cannot open " + fileName + ": " + unreadable).toStdString());
    TImageView* view = doc->ImageView1;

    if (blank) {
        vtl::TImageProc(view->document()).ResizeCanvas(300, 300);
        view->document().undo().clear();
        Undo1->setEnabled(false);
    } else {
        const QString ext = QString::fromStdString(vtl::lowerExtension(path));
        try {
            // .dicom, .dcm, .dic and extensionless files with the DICM marker.
            if (dicom) {
                // The information panel is shown for DICOM documents only, also when the file fails.
                doc->Panel1->show();
                if (failure.isEmpty()) showDicomIn(doc, dicomPicture);
                else view->imageReplaced();
            } else {
                vtl::TImageIO io;
                io.progress = [this](int percent) { setProgress(percent); };
                if (!io.LoadFromFile(path, view->image()))
                    failure = ext.isEmpty() ? QStringLiteral("不支持读取没有扩展名的文件")
                                            : QStringLiteral("不支持读取 %1 类型的文件").arg(ext);
                view->imageReplaced();
                doc->Memo1->clear();
            }
        } catch (const vtl::ImageError& e) {
            // Undecodable content still gives a document and a list entry.
            view->imageReplaced();
            failure = QString::fromLocal8Bit(e.what());
        }
        setProgress(0);
        if (!doc->isMaximized() && !doc->isMinimized()) {
            doc->setClientSize(QSize(view->idealWidth() + 107, view->idealHeight()));
            const QSize client = mdiArea_->viewport()->size();
            if (client.width() < doc->width()) doc->resize(client.width(), doc->height());
            const int mainClientHeight = height() - menuBar()->height();
            const int h = mainClientHeight - SpeedPanel->height() - StatusBar->height() - Panel1->height() - 15;
            if (h < doc->height()) doc->resize(doc->width(), h);
        }
    }
    doc->Modified = false;
    UpdateMenuItems();
    // Told once the document is complete: an empty document alone does not say why.
    if (!failure.isEmpty()) app::showError(this, QStringLiteral("无法读取文件 %1:\n%2").arg(fileName, failure));
    return doc;
}

void TMainForm::FileNewItemClick() {
    if (Panel3->isVisible()) Panel3->hide();
    OpenDocument(QStringLiteral("New") + QString::number(documents().size() + 1) + QStringLiteral(".jpg"), true);
}

void TMainForm::FileOpenItemClick() {
    if (Panel3->isVisible()) Panel3->hide();
    const QString name = openFileNameProvider ? openFileNameProvider() : runOpenDialog();
    if (name.isEmpty()) return;
    OpenDocument(name, false);
}

void TMainForm::FileCloseItemClick() {
    if (TMDIChild* d = activeDocument()) d->close();
}

bool TMainForm::saveDocument(TMDIChild* doc) {
    struct ResetProgress {
        TMainForm* f;
        ~ResetProgress() { f->setProgress(0); }
    } reset{this};
    const std::string path = QFile::encodeName(doc->name()).toStdString();
    if (vtl::lowerExtension(path) == ".dicom") {
        refuseDicomSave();
        return false;
    }
    // A name without a folder lands in the current directory.
    vtl::TImageIO io;
    io.params = doc->ImageView1->document().saveParams;
    io.progress = doc->ImageView1->document().progress;
    if (io.SaveToFile(path, doc->ImageView1->image())) {
        doc->Modified = false;
        return true;
    }
    // Nothing written: the changes are not saved, so the document keeps asking on close.
    app::showMessage(this,
                     QStringLiteral("不能写入这种类型的文件: %1\n请用\"另存为\"选择其他文件类型保存.").arg(doc->name()));
    return false;
}

void TMainForm::FileSaveItemClick() {
    if (TMDIChild* d = activeDocument()) saveDocument(d);
}

void TMainForm::FileSaveAsItemClick() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    const QString name = saveAsNameProvider ? saveAsNameProvider(d->name()) : runSaveDialog(d);
    if (name.isEmpty()) return;
    const int i = findListEntry(d->name());
    d->setName(name);
    if (i >= 0) ListBox1->item(i)->setText(name);
    saveDocument(d);
}

void TMainForm::FileExitItemClick() { close(); }

bool TMainForm::FormCloseQuery() {
    // The folder tree goes first, then the thumbnail panel hides.
    if (ShellTreeView1) {
        delete ShellTreeView1;
        ShellTreeView1 = nullptr;
    }
    Panel3->hide();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* e) {
    // Each document in turn; the first refusal cancels the exit.
    const QList<TMDIChild*> docs = documents();
    for (TMDIChild* d : docs) {
        bool ok = false;
        try {
            ok = d->FormCloseQuery();
        } catch (const std::exception& ex) {
            app::showError(this, QString::fromLocal8Bit(ex.what()));
        }
        if (!ok) {
            e->ignore();
            return;
        }
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    for (TMDIChild* d : docs) d->closeApproved = true;
    mdiArea_->closeAllSubWindows();
    if (help_) help_->close();
    e->accept();
    QMainWindow::closeEvent(e);
}

// ---- Window and Help ----------------------------------------------------------

void TMainForm::WindowCascadeItemClick() { mdiArea_->cascadeSubWindows(); }

void TMainForm::WindowTileItemClick() { tileHorizontally(); }

void TMainForm::tileHorizontally() {
    // The frame's default tile: one above the other, each the full width, the front window on top.
    // Minimized documents keep their icons.
    QList<TMDIChild*> docs;
    const QList<QMdiSubWindow*> stack = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto i = stack.size(); i-- > 0;)
        if (auto* d = qobject_cast<TMDIChild*>(stack[i]); d && d->isVisible() && !d->isMinimized()) docs.push_back(d);
    if (docs.isEmpty()) return;
    for (TMDIChild* d : docs)
        if (d->isMaximized()) d->showNormal();
    const QRect area = mdiArea_->viewport()->rect();
    const auto n = docs.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int top = area.top() + static_cast<int>(area.height() * i / n);
        const int bottom = area.top() + static_cast<int>(area.height() * (i + 1) / n);
        docs[i]->setGeometry(area.left(), top, area.width(), bottom - top);
    }
}

void TMainForm::WindowArrangeItemClick() {
    // Minimized documents line up along the bottom edge, left to right.
    const QList<TMDIChild*> docs = documents();
    int x = 0;
    const int areaH = mdiArea_->viewport()->height();
    for (TMDIChild* d : docs) {
        if (!d->isMinimized()) continue;
        const QSize s = d->size();
        if (x + s.width() > mdiArea_->viewport()->width() && x > 0) x = 0;
        d->move(x, areaH - s.height());
        x += s.width();
    }
}

void TMainForm::WindowMinimizeItemClick() {
    const QList<TMDIChild*> docs = documents();
    for (auto i = docs.size(); i-- > 0;) docs[i]->showMinimized();
}

THelpWindow* TMainForm::helpWindow() {
    if (!help_) help_ = new THelpWindow(app::kHelpFile, this);
    return help_;
}

THelpWindow* TMainForm::openHelp() {
    THelpWindow* h = helpWindow();
    // A missing help file is reported by the help system itself.
    if (!h->isValid()) throw std::runtime_error("cannot open the help file " + app::kHelpFile.toStdString());
    h->show();
    h->raise();
    return h;
}

void TMainForm::BarButton1Click() { openHelp()->JumpToTopic(kProductTopic); }

void TMainForm::BarButton2Click() { openHelp()->Finder(1); }

void TMainForm::BarButton3Click() { openHelp()->Finder(0); }

void TMainForm::HelpAboutItemClick() { ShowAboutBox(this); }

}  // namespace vtl
