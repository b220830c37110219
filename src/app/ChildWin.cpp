#include "app/ChildWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>

#include "app/AppGlobals.h"
#include "view/ImageView.h"

namespace vtl {
namespace {

// A window's internal name: "MDIChild" for the first, then "MDIChild_" and the
// lowest number from 1 up that no other document window holds. The channel
// documents are captioned after it.
QString unusedWindowName(const QWidget* self) {
    QSet<QString> used;
    for (const QWidget* w : QApplication::allWidgets())
        if (w != self && qobject_cast<const TMDIChild*>(w)) used.insert(w->objectName());
    const QString base = QStringLiteral("MDIChild");
    if (!used.contains(base)) return base;
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('_') + QString::number(n);
        if (!used.contains(name)) return name;
    }
}

}  // namespace

TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(unusedWindowName(this));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MDI Child"));

    content_ = new QWidget(this);
    content_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Panel1 = new QFrame(content_);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedWidth(105);
    auto* col = new QVBoxLayout(Panel1);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mf;
    mf.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    mf.setPixelSize(11);
    Memo1->setFont(mf);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(33);
    col->addWidget(Memo1);
    col->addWidget(Panel2);
    // Only a DICOM document lists its header; every other document hides the panel.
    Panel1->hide();

    ImageView1 = new TImageView(content_);
    ImageView1->setObjectName(QStringLiteral("ImageView1"));
    ImageView1->setBackgroundStyle(bsChessboard);
    ImageView1->setMouseWheelZoom(true);  // documents zoom about the pointer
    row->addWidget(Panel1);
    row->addWidget(ImageView1, 1);
    setWidget(content_);
    resize(576, 445);

    connect(ImageView1, &TImageView::imageChanged, this, [this] { ImageView1ImageChange(); });
    connect(ImageView1, &TImageView::progress, this, &TMDIChild::progress);
    connect(this, &QMdiSubWindow::aboutToActivate, this, &TMDIChild::activated);
}

QSize TMDIChild::clientSize() const { return content_->size(); }

void TMDIChild::setClientSize(QSize s) {
    // The frame (title bar and borders) is whatever the style draws around the content.
    const QSize frame = size() - content_->size();
    resize(s + frame);
}

void TMDIChild::ImageView1ImageChange() {
    Modified = true;
    emit imageChanged(ImageView1->document().undo().canUndo());
}

bool TMDIChild::FormCloseQuery() {
    if (!Modified) return true;
    switch (app::askYesNoCancel(this, QStringLiteral("Save Changes to ") + name() + QStringLiteral("?"))) {
    case QMessageBox::Cancel: return false;
    case QMessageBox::Yes:
        // Nothing written (no writer for the name's type, a DICOM name): closing would lose the edits.
        return saveHandler && saveHandler(this);
    default: return true;
    }
}

void TMDIChild::closeEvent(QCloseEvent* e) {
    bool allowed = closeApproved;
    try {
        if (!allowed) allowed = FormCloseQuery();
    } catch (const std::exception& ex) {
        // A failed save keeps the document open.
        app::showError(this, QString::fromLocal8Bit(ex.what()));
        allowed = false;
    }
    if (!allowed) {
        e->ignore();
        return;
    }
    emit documentClosed(this);
    QMdiSubWindow::closeEvent(e);
}

}  // namespace vtl
