#include "dicom/gui/DicomReadForm.h"

#include "dicom/DicomParser.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomPixels.h"
#include "dicom/DicomReader.h"
#include "core/ImageError.h"
#include "dicom/PixelScale.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vtl {

Tfrmdicomread::Tfrmdicomread(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmdicomread"));
    setWindowTitle(QStringLiteral("Basic DICOM reader"));
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    memo1 = new QPlainTextEdit(this);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setReadOnly(true);
    CheckBox1 = new QCheckBox(QStringLiteral("Flip 16-Bit Data"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image);
    layout->addWidget(memo1);
    layout->addWidget(CheckBox1);
}

bool Tfrmdicomread::LoadDICOM(const QString& fileName, const QString& programDir) {
    const std::string path = QFile::encodeName(fileName).toStdString();
    // Read the file and settle the scratch folder before anything is changed.
    const std::vector<std::uint8_t> file = vtl::readDicomFile(path);
    const std::string dir = vtl::dicomScratchDir(QFile::encodeName(programDir).toStdString());
    scratchDir_ = QFile::decodeName(QByteArray::fromStdString(dir));
    try {
        vtl::ParseDICOM(file, ds_);
    } catch (const vtl::ImageError& e) {
        throw vtl::ImageError(path + ": " + e.what());
    }
    if (CheckBox1->isChecked()) vtl::SwapBytes16(ds_);
    vtl::Scale16To8(ds_);
    // The stored samples and the first picture from them (the listing and the
    // scratch files stay as they were).
    try {
        picture_ = vtl::dicomPicture(file, ds_);
    } catch (const vtl::DicomDecodeError& e) {
        throw vtl::DicomDecodeError(path + ": " + e.what());
    } catch (const vtl::ImageError& e) {
        throw vtl::ImageError(path + ": " + e.what());
    }
    const bool picture = vtl::writeDicomScratchFiles(ds_, dir);
    // The listing is ASCII by construction (file bytes other than letters,
    // digits and blanks are listed as '.'); Latin-1 shows any byte losslessly.
    memo1->setPlainText(QString::fromLatin1(ds_.listing.data(), static_cast<qsizetype>(ds_.listing.size())));
    BuildGreyPicture();
    return picture;
}

void Tfrmdicomread::BuildGreyPicture() {
    if (!ds_.hasPicture()) {
        Image->clear();
        return;
    }
    const QImage grey(ds_.pixels.data(), ds_.columns, ds_.rows, ds_.columns, QImage::Format_Grayscale8);
    Image->setPixmap(QPixmap::fromImage(grey));  // fromImage copies: ds_ may change later
    Image->update();
}

void dicomsave(QWidget* parent, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption,
                    QStringLiteral("本版不支持DICOM的保存.请用其他格式保存."), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace vtl
