// Edit and geometry commands of the main window.
#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "view/ImageView.h"
#include "app/MainForm.h"
#include "ui/QtClipboard.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>

namespace {

// The document's processor with the system clipboard attached.
vtl::TImageProc& clipboardProc(TMDIChild* d) {
    vtl::TImageProc& p = d->ImageView1->proc();
    p.clipboard = &vtl::qtClipboard();
    return p;
}

// The long-lived dialogs, kept by the main window between uses.
template <typename Dialog>
Dialog* dialogOf(TMainForm* form) {
    Dialog* dlg = form->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dlg) dlg = new Dialog(form);
    return dlg;
}

}  // namespace

void TMainForm::Undo1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    vtl::TImageProc& proc = d->ImageView1->proc();
    proc.Undo();
    proc.DiscardUndo();
    Undo1->setEnabled(false);
}

void TMainForm::CutItemClick() {
    if (TMDIChild* d = activeDocument()) clipboardProc(d).CutToClipboard();
}

void TMainForm::CopyItemClick() {
    if (TMDIChild* d = activeDocument()) clipboardProc(d).CopyToClipboard();
}

void TMainForm::PasteItemClick() {
    if (TMDIChild* d = activeDocument()) clipboardProc(d).PasteFromClipboard();
}

void TMainForm::PastetoRect1Click() {
    if (TMDIChild* d = activeDocument()) clipboardProc(d).PasteIntoSelection();
}

void TMainForm::Crop1Click() {
    TMDIChild* src = activeDocument();
    if (!src) return;
    TImageView* from = src->ImageView1;
    // The new document is not entered in the document list.
    auto* doc = new TMDIChild(mdiArea());
    connect(doc, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
    });
    mdiArea()->addSubWindow(doc);
    doc->setName(QString::number(documents().size()) + QStringLiteral(".jpg"));
    doc->show();
    TImageView* to = doc->ImageView1;
    const double dpiX = from->image().dpiX, dpiY = from->image().dpiY;
    // An outline still being drawn is dropped instead of copied; the view
    // then takes the cleared selection back in step with its tools.
    if (!from->proc().CopySelectionTo(to->image())) from->deselect();
    to->setBackground(from->background());
    if (dpiX != 0) to->image().dpiX = dpiX;
    if (dpiY != 0) to->image().dpiY = dpiY;
    to->imageReplaced();  // refreshes and marks the new document modified
    from->refresh();
    mdiArea()->setActiveSubWindow(doc);
}

void TMainForm::Clear1Click() {
    if (TMDIChild* d = activeDocument()) d->ImageView1->proc().ClearToBackground();
}

void TMainForm::Unselect1Click() {
    if (TMDIChild* d = activeDocument()) d->ImageView1->deselect();
}

void TMainForm::Rotate1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TfRotate* dlg = dialogOf<TfRotate>(this);
    TImageView* preview = dlg->ImageView1;
    preview->image() = d->ImageView1->image();
    preview->setBackground(d->ImageView1->background());
    preview->imageReplaced();
    preview->proc().ResampleImage(preview->width(), -1, vtl::rfNone);
    preview->Fit();
    struct ResetProgress {
        TMainForm* f;
        ~ResetProgress() { f->setProgress(0); }
    } reset{this};
    if (dlg->exec() != QDialog::Accepted) return;
    d->ImageView1->proc().RotateImage(dlg->UpDown1->position(), dlg->CheckBox1->isChecked(),
                                      vtl::TImageProc::kUseBackground);
}

void TMainForm::Verticalflip1Click() {
    if (TMDIChild* d = activeDocument()) d->ImageView1->proc().FlipImage(1);
}

void TMainForm::Horizontalflip1Click() {
    if (TMDIChild* d = activeDocument()) d->ImageView1->proc().FlipImage(0);
}

void TMainForm::Resize1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TfResize* dlg = dialogOf<TfResize>(this);
    dlg->storedWidth = d->ImageView1->image().width();
    dlg->storedHeight = d->ImageView1->image().height();
    dlg->setWindowTitle(QStringLiteral("Resize"));
    if (dlg->exec() != QDialog::Accepted) return;
    const int w = TfResize::number(dlg->Edit1), h = TfResize::number(dlg->Edit2);
    if (w > 0 && h > 0) d->ImageView1->proc().ResizeCanvas(w, h);
}

void TMainForm::Resample1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TfResize* dlg = dialogOf<TfResize>(this);
    dlg->storedWidth = d->ImageView1->image().width();
    dlg->storedHeight = d->ImageView1->image().height();
    dlg->setWindowTitle(QStringLiteral("Resample"));
    struct ResetProgress {
        TMainForm* f;
        ~ResetProgress() { f->setProgress(0); }
    } reset{this};
    if (dlg->exec() != QDialog::Accepted) return;
    const int w = TfResize::number(dlg->Edit1), h = TfResize::number(dlg->Edit2);
    if (w > 0 && h > 0)
        d->ImageView1->proc().ResampleImage(w, h, static_cast<vtl::TResampleFilter>(dlg->ComboBox1->currentIndex()));
}
