// Edit and geometry commands of the main window.
#include "ChildWin.h"
#include "ImageView.h"
#include "MainForm.h"

void TMainForm::Undo1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    vtl::TImageProc& proc = d->ImageView1->proc();
    proc.Undo();
    proc.DiscardUndo();
    Undo1->setEnabled(false);
}

void TMainForm::CutItemClick() {}
void TMainForm::CopyItemClick() {}
void TMainForm::PasteItemClick() {}
void TMainForm::PastetoRect1Click() {}
void TMainForm::Crop1Click() {}
void TMainForm::Clear1Click() {}
void TMainForm::Unselect1Click() {}
void TMainForm::Rotate1Click() {}
void TMainForm::Verticalflip1Click() {}
void TMainForm::Horizontalflip1Click() {}
void TMainForm::Resize1Click() {}
void TMainForm::Resample1Click() {}
