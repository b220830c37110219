// Printing: the printer set-up, the preview window and the print dialog.
#include <QPrintDialog>
#include <QPrinter>

#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/PrintForm1.h"
#include "ui/PrintForm2.h"
#include "view/ImageView.h"

namespace vtl {

QPrinter* TMainForm::printer() {
    if (!printer_) printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

void TMainForm::Printersetup1Click() {
    // The printer chosen here becomes the current one; the result is not used otherwise.
    QPrintDialog dialog(printer(), this);
    dialog.exec();
}

void TMainForm::PrintPreview1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TfPrintForm1 form(printer(), d->ImageView1->image(), this);
    form.exec();
}

void TMainForm::Print1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TfPrintForm2 form(printer(), d->ImageView1->image(), this);
    form.exec();
}

}  // namespace vtl
