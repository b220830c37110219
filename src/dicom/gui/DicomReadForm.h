#pragma once
#include <QString>
#include <QWidget>

#include "dicom/DicomDataSet.h"
#include "dicom/DicomDocument.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace vtl {

// The hidden DICOM reader window: made at start-up, never shown, alive until
// exit. It owns the one DICOM data set, whose rows, columns and bytes per pixel
// carry over from one file to the next.
class Tfrmdicomread : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmdicomread(QWidget* parent = nullptr);

    QLabel* Image = nullptr;           // the last converted picture
    QPlainTextEdit* memo1 = nullptr;   // the last tag listing
    QCheckBox* CheckBox1 = nullptr;    // "Flip 16-Bit Data", unchecked

    // Converts fileName: lists its elements, turns its pixel data into a grey
    // picture and writes "text.txt" and "temp.bmp" into
    // vtl::dicomScratchDir(programDir) (see scratchDir()). Returns true when a
    // picture was written; false when the file has none (not DICOM, a depth
    // other than 8 or 16 bits, no pixel data, rows or columns 0): the document
    // then shows the listing beside an empty picture, and no "temp.bmp" exists.
    // Throws vtl::ImageError, its text ready for a message box, when the file
    // cannot be read, its picture is too large or the scratch files cannot be
    // written; vtl::DicomDecodeError when its compressed pixel data cannot be
    // decoded (nothing is written then).
    bool LoadDICOM(const QString& fileName, const QString& programDir);

    // The folder the last LoadDICOM wrote to, ending in '/'.
    QString scratchDir() const { return scratchDir_; }
    const vtl::TDicomDataSet& dataSet() const { return ds_; }
    // The last file's picture for the document: from its stored samples when
    // the pixel reader understood them (compressed syntaxes, signed samples,
    // rescale, MONOCHROME1, colour, frames), else the listing pass's grey picture.
    const vtl::DicomPicture& picture() const { return picture_; }
    // Hands the stored samples over to the document that shows them.
    std::shared_ptr<vtl::StoredSamples> takeStored() { return std::move(picture_.stored); }

private:
    void BuildGreyPicture();

    vtl::TDicomDataSet ds_;
    vtl::DicomPicture picture_;
    QString scratchDir_;
};

// The refused DICOM save: a plain OK box "本版不支持DICOM的保存.请用其他格式保存."
// titled `caption`, or the application's display name when that is empty. Writes nothing.
void dicomsave(QWidget* parent, const QString& caption = QString());

}  // namespace vtl
