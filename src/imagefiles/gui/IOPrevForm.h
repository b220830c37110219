#pragma once
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <string>

#include "core/ImageBuffer.h"
#include "core/SaveParams.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace vtl {

class TPreviewPane;

// The "Parameters preview" dialog: one page per writable format's save
// parameters, and the picture as the current parameters would write it
// (encoded in memory and decoded back), with the encoded size.
class TIOPrevForm : public QDialog {
    Q_OBJECT
public:
    enum Page { PageJpeg, PageTiff, PageGif, PageBmp, PagePcx, PagePng, PageTga, PageJpeg2000 };

    // The preview encodes a copy reduced to this longer side: encoding the
    // whole picture on every slider step would stall the dialog.
    static constexpr int kPreviewSide = 256;

    // `picture` may be null (no preview); it must outlive the dialog.
    TIOPrevForm(const SaveParams& params, const TImageBuffer* picture, const std::string& extension,
                QWidget* parent = nullptr);

    // The parameters as edited so far.
    const SaveParams& params() const { return params_; }

    static Page pageForExtension(const std::string& extension);
    Page currentPage() const;
    void setCurrentPage(Page page);

    // Recomputes the preview now (changes of the controls do it shortly after).
    void refreshPreview();
    QString previewText() const;
    QImage previewImage() const;

private:
    void readControls();
    QWidget* makePage(Page page);

    SaveParams params_;
    const TImageBuffer* picture_;
    TImageBuffer reduced_;
    QTabWidget* tabs_ = nullptr;
    TPreviewPane* pane_ = nullptr;
    QLabel* info_ = nullptr;
    QTimer refresh_;

    QSpinBox* jpegQuality_ = nullptr;
    QCheckBox* jpegProgressive_ = nullptr;
    QComboBox* tiffCompression_ = nullptr;
    QCheckBox* gifInterlaced_ = nullptr;
    QComboBox* bmpCompression_ = nullptr;
    QComboBox* pcxCompression_ = nullptr;
    QSpinBox* pngLevel_ = nullptr;
    QCheckBox* pngInterlaced_ = nullptr;
    QComboBox* tgaCompression_ = nullptr;
    QSpinBox* jp2Quality_ = nullptr;
};

// A copy of a 24-bit or 1-bit picture whose longer side is at most `side`
// (nearest pixel); other formats give an empty picture.
TImageBuffer reducedPicture(const TImageBuffer& picture, int side);

}  // namespace vtl
