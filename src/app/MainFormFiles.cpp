// The File commands' dialogs and the DICOM path of opening and saving.
#include <QFile>
#include <QPlainTextEdit>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "dicom/GreyPicture.h"
#include "dicom/gui/DicomReadForm.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "view/ImageView.h"
#include "app/MainForm.h"
#include "imagefiles/gui/OpenImageDialog.h"
#include "imagefiles/gui/SaveImageDialog.h"

namespace vtl {

QString TMainForm::runOpenDialog() {
    if (!OpenImageDialog1) OpenImageDialog1 = new vtl::TOpenImageDialog(this);
    return OpenImageDialog1->Execute() ? OpenImageDialog1->FileName() : QString();
}

QString TMainForm::runSaveDialog(TMDIChild* doc) {
    if (!SaveImageDialog1) SaveImageDialog1 = new vtl::TSaveImageDialog(this);
    SaveImageDialog1->setFileName(doc->name());
    // The advanced button edits this document's own save parameters.
    vtl::Document& d = doc->ImageView1->document();
    vtl::TImageIO io;
    io.params = d.saveParams;
    SaveImageDialog1->AttachImageIO(&io, &d.image());
    const bool ok = SaveImageDialog1->Execute();
    SaveImageDialog1->AttachImageIO(nullptr, nullptr);
    d.saveParams = io.params;
    return ok ? SaveImageDialog1->FileName() : QString();
}

Tfrmdicomread* TMainForm::dicomReader() {
    if (!dicomReader_) dicomReader_ = new Tfrmdicomread(nullptr);  // hidden, lives as long as the program
    return dicomReader_;
}

bool TMainForm::loadDicom(const QString& fileName) { return dicomReader()->LoadDICOM(fileName, app::ProgramDir()); }

void TMainForm::showDicomIn(TMDIChild* doc, bool picture) {
    TImageView* view = doc->ImageView1;
    Tfrmdicomread* reader = dicomReader();
    // The document is built from the data in memory: the scratch files are
    // written as a side product and may be replaced meanwhile by another
    // running copy of the program, which would show another patient's file.
    const vtl::TDicomDataSet& ds = reader->dataSet();
    if (reader->picture().stored) {
        // The stored samples stay with the document for window/level and frames.
        view->image() = reader->picture().picture;
        view->document().stored = reader->takeStored();
    } else if (picture) {
        view->image() = vtl::greyPicture(ds);
    } else {
        view->image().clear();  // a listing without a picture
    }
    view->imageReplaced();
    // The listing is the file's own bytes; Latin-1 shows every byte as one character.
    doc->Memo1->setPlainText(QString::fromLatin1(ds.listing.data(), static_cast<qsizetype>(ds.listing.size())));
}

void TMainForm::refuseDicomSave() { dicomsave(this, vtl::applicationTitle()); }

}  // namespace vtl
