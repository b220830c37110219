// The File commands' dialogs and the DICOM path of opening and saving.
#include <QFileDialog>

#include "AppGlobals.h"
#include "ChildWin.h"
#include "ImageError.h"
#include "MainForm.h"

QString TMainForm::runOpenDialog() {
    return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                        QStringLiteral("All graphics (*.jpg *.jpeg *.gif *.tif *.tiff *.pcx *.png *.bmp "
                                                       "*.wmf *.emf *.ico *.cur *.avi *.dicom)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

QString TMainForm::runSaveDialog(TMDIChild* doc) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), doc->name(),
                                        QStringLiteral("Windows Bitmap (BMP) (*.bmp)"), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void TMainForm::openDicomInto(TMDIChild* doc, const QString& fileName) {
    (void)doc;
    throw vtl::ImageError("no DICOM reader for " + fileName.toStdString());
}

void TMainForm::refuseDicomSave() { app::showMessage(this, QStringLiteral("本版不支持DICOM的保存.请用其他格式保存.")); }
