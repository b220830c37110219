/*
 * Builds the save-parameters dialog, with one tab per Page made by makePage and a preview pane
 * showing a reduced copy of the picture after an in-memory round trip through the current page's
 * writer and reader. Each control edit runs readControls into params_ and restarts a 150 ms
 * single-shot timer, so a burst of slider steps leads to one refreshPreview, while switching tabs
 * refreshes at once. The reduced copy is made once, in the constructor, and every preview encodes
 * that copy, never the caller's picture. pageForExtension picks the opening page, and
 * reducedPicture is also usable on its own.
 */
#include "imagefiles/gui/IOPrevForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "imagefiles/Codec.h"
#include "imagefiles/gui/PreviewPane.h"
#include "core/gui/QtImage.h"

namespace vtl {

namespace {

// The extension each page encodes its preview with.
const char* pageExtension(TIOPrevForm::Page page) {
    // Indexed by Page, so the order must match the enum and `page` must be one of its eight
    // values.
    static const char* const ext[] = {".jpg", ".tif", ".gif", ".bmp", ".pcx", ".png", ".tga", ".jp2"};
    return ext[page];
}

// A quality spin box with a slider beside it, kept in step.
QSpinBox* qualityRow(QFormLayout* form, const QString& label, int value, const char* name) {
    // The slider and the spin box are connected both ways; the exchange stops because setValue
    // emits valueChanged only when the value actually changes. Only the spin box is returned,
    // since makePage connects to it and readControls reads it.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    auto* spin = new QSpinBox(row);
    slider->setRange(1, 100);
    spin->setRange(1, 100);
    spin->setObjectName(QString::fromLatin1(name));
    slider->setValue(value);
    spin->setValue(value);
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    h->addWidget(slider, 1);
    h->addWidget(spin);
    form->addRow(label, row);
    return spin;
}

QComboBox* rleRow(QFormLayout* form, RleCompression value, const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    // Index 0 means no compression and 1 means RLE; rleOf maps back using the same indexes.
    combo->addItems({QStringLiteral("无"), QStringLiteral("RLE")});
    combo->setCurrentIndex(value == RleCompression::Rle ? 1 : 0);
    form->addRow(QStringLiteral("压缩:"), combo);
    return combo;
}

RleCompression rleOf(const QComboBox* c) { return c->currentIndex() == 1 ? RleCompression::Rle : RleCompression::None; }

}  // namespace

TImageBuffer reducedPicture(const TImageBuffer& picture, int side) {
    if (picture.empty() || side <= 0) return {};
    if (picture.format() != PixelFormat::Rgb24 && picture.format() != PixelFormat::Bw1) return {};
    // 64-bit, so the products w * side, y * h and x * w cannot overflow 32 bits on large pictures.
    const std::int64_t w = picture.width(), h = picture.height();
    const std::int64_t longer = std::max(w, h);
    // Example: 1000 x 500 with side 256 gives 256 x 128, and output x = 10 reads source x = 10 *
    // 1000 / 256 = 39. max(1, ...) keeps a thin side from vanishing: 10000 x 10 gives 256 x 1. A
    // picture already within `side` keeps its size.
    const std::int64_t nw = longer > side ? std::max<std::int64_t>(1, w * side / longer) : w;
    const std::int64_t nh = longer > side ? std::max<std::int64_t>(1, h * side / longer) : h;
    TImageBuffer out(static_cast<std::int32_t>(nw), static_cast<std::int32_t>(nh), picture.format());
    for (std::int64_t y = 0; y < nh; ++y) {
        const auto sy = static_cast<std::int32_t>(y * h / nh);
        const std::uint8_t* s = picture.scanline(sy);
        std::uint8_t* d = out.scanline(static_cast<std::int32_t>(y));
        for (std::int64_t x = 0; x < nw; ++x) {
            const auto sx = static_cast<std::int32_t>(x * w / nw);
            // 1-bit pixels are packed, so they go through bit and setBit; 24-bit pixels are copied
            // three bytes at a time.
            if (picture.format() == PixelFormat::Bw1) {
                out.setBit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), picture.bit(sx, sy));
            } else {
                std::copy_n(s + 3 * sx, 3, d + 3 * x);
            }
        }
    }
    // The resolution is copied unchanged even though the pixel count shrinks.
    out.dpiX = picture.dpiX;
    out.dpiY = picture.dpiY;
    return out;
}

TIOPrevForm::Page TIOPrevForm::pageForExtension(const std::string& e) {
    // Exact, case-sensitive matches: ".TIF" or an empty extension falls through to the JPEG page.
    if (e == ".tif" || e == ".tiff" || e == ".fax" || e == ".g3f" || e == ".g3n") return PageTiff;
    if (e == ".gif") return PageGif;
    if (e == ".bmp" || e == ".dib" || e == ".rle") return PageBmp;
    if (e == ".pcx") return PagePcx;
    if (e == ".png") return PagePng;
    if (e == ".tga" || e == ".targa" || e == ".vda" || e == ".icb" || e == ".vst" || e == ".win") return PageTga;
    if (e == ".jp2" || e == ".j2k" || e == ".jpc" || e == ".j2c") return PageJpeg2000;
    return PageJpeg;
}

TIOPrevForm::TIOPrevForm(const SaveParams& params, const TImageBuffer* picture, const std::string& extension,
                         QWidget* parent)
    : QDialog(parent), params_(params), picture_(picture) {
    setObjectName(QStringLiteral("IOPrevForm"));
    setWindowTitle(QStringLiteral("Parameters preview"));
    // Without a picture, reduced_ stays empty and every refreshPreview stops right after clearing
    // the pane.
    if (picture_) reduced_ = reducedPicture(*picture_, kPreviewSide);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pages"));
    static const char* const names[] = {"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"};
    // Tabs are added in enum order so that a tab index equals its Page value; currentPage and
    // setCurrentPage cast between the two.
    for (int i = PageJpeg; i <= PageJpeg2000; ++i)
        tabs_->addTab(makePage(static_cast<Page>(i)), QString::fromLatin1(names[i]));

    // Wide enough for all eight tabs at once.
    tabs_->setMinimumWidth(tabs_->tabBar()->sizeHint().width() + 8);

    auto* group = new QGroupBox(QStringLiteral(" 预览 "), this);
    auto* gl = new QVBoxLayout(group);
    pane_ = new TPreviewPane(group);
    pane_->setObjectName(QStringLiteral("previewPane"));
    pane_->setMinimumSize(kPreviewSide / 2 + 20, kPreviewSide / 2 + 20);
    info_ = new QLabel(group);
    info_->setObjectName(QStringLiteral("previewInfo"));
    info_->setWordWrap(true);
    gl->addWidget(pane_, 1);
    gl->addWidget(info_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("放弃"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(tabs_, 1);
    top->addWidget(group, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(buttons);

    // A single-shot timer that is restarted by each change, so only the last change in a 150 ms
    // burst triggers an encode.
    refresh_.setSingleShot(true);
    refresh_.setInterval(150);
    connect(&refresh_, &QTimer::timeout, this, &TIOPrevForm::refreshPreview);
    // Tab switches refresh immediately, without the timer.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshPreview(); });
    setCurrentPage(pageForExtension(extension));
    // setCurrentPage emits currentChanged only when the index changes, so the JPEG page (already
    // index 0) would otherwise open without a preview.
    refreshPreview();
}

QWidget* TIOPrevForm::makePage(Page page) {
    auto* w = new QWidget;
    auto* form = new QFormLayout(w);
    // Every change copies all built controls into params_, not just this page's, and starts the
    // timer again; start on a running timer restarts its interval.
    auto changed = [this] {
        readControls();
        refresh_.start();
    };
    switch (page) {
    case PageJpeg:
        // params_ was copied from the caller before any page is built, so each control starts from
        // the caller's values.
        jpegQuality_ = qualityRow(form, QStringLiteral("质量:"), params_.jpegQuality, "jpegQuality");
        jpegProgressive_ = new QCheckBox(QStringLiteral("渐进式"), w);
        jpegProgressive_->setObjectName(QStringLiteral("jpegProgressive"));
        jpegProgressive_->setChecked(params_.jpegProgressive);
        form->addRow(jpegProgressive_);
        connect(jpegQuality_, &QSpinBox::valueChanged, this, changed);
        connect(jpegProgressive_, &QCheckBox::toggled, this, changed);
        break;
    case PageTiff:
        tiffCompression_ = new QComboBox(w);
        tiffCompression_->setObjectName(QStringLiteral("tiffCompression"));
        // In the order of TiffCompression.
        tiffCompression_->addItems({QStringLiteral("无"), QStringLiteral("LZW"), QStringLiteral("PackBits"),
                                    QStringLiteral("Deflate (ZIP)"), QStringLiteral("CCITT G3"),
                                    QStringLiteral("CCITT G4")});
        // The combo index is the enum value, so the item order above must match TiffCompression.
        tiffCompression_->setCurrentIndex(static_cast<int>(params_.tiffCompression));
        form->addRow(QStringLiteral("压缩:"), tiffCompression_);
        connect(tiffCompression_, &QComboBox::currentIndexChanged, this, changed);
        break;
    case PageGif:
        gifInterlaced_ = new QCheckBox(QStringLiteral("交错"), w);
        gifInterlaced_->setObjectName(QStringLiteral("gifInterlaced"));
        gifInterlaced_->setChecked(params_.gifInterlaced);
        form->addRow(gifInterlaced_);
        connect(gifInterlaced_, &QCheckBox::toggled, this, changed);
        break;
    case PageBmp:
        bmpCompression_ = rleRow(form, params_.bmpCompression, "bmpCompression");
        connect(bmpCompression_, &QComboBox::currentIndexChanged, this, changed);
        break;
    case PagePcx:
        pcxCompression_ = rleRow(form, params_.pcxCompression, "pcxCompression");
        connect(pcxCompression_, &QComboBox::currentIndexChanged, this, changed);
        break;
    case PagePng:
        pngLevel_ = new QSpinBox(w);
        pngLevel_->setObjectName(QStringLiteral("pngLevel"));
        pngLevel_->setRange(0, 9);
        // A stored level outside 0..9 is shown clamped, and the clamped value is written back to
        // params_ on the next change.
        pngLevel_->setValue(std::clamp(params_.pngCompression, 0, 9));
        form->addRow(QStringLiteral("压缩级别:"), pngLevel_);
        pngInterlaced_ = new QCheckBox(QStringLiteral("交错"), w);
        pngInterlaced_->setObjectName(QStringLiteral("pngInterlaced"));
        pngInterlaced_->setChecked(params_.pngInterlaced);
        form->addRow(pngInterlaced_);
        connect(pngLevel_, &QSpinBox::valueChanged, this, changed);
        connect(pngInterlaced_, &QCheckBox::toggled, this, changed);
        break;
    case PageTga:
        tgaCompression_ = rleRow(form, params_.tgaCompression, "tgaCompression");
        connect(tgaCompression_, &QComboBox::currentIndexChanged, this, changed);
        break;
    case PageJpeg2000:
        jp2Quality_ = qualityRow(form, QStringLiteral("质量:"), params_.jp2Quality, "jp2Quality");
        form->addRow(new QLabel(QStringLiteral("100 = 无损"), w));
        connect(jp2Quality_, &QSpinBox::valueChanged, this, changed);
        break;
    }
    return w;
}

void TIOPrevForm::readControls() {
    // Only the controls that exist yet: pages are built one after another.
    if (jpegQuality_) params_.jpegQuality = jpegQuality_->value();
    if (jpegProgressive_) params_.jpegProgressive = jpegProgressive_->isChecked();
    if (tiffCompression_) params_.tiffCompression = static_cast<TiffCompression>(tiffCompression_->currentIndex());
    if (gifInterlaced_) params_.gifInterlaced = gifInterlaced_->isChecked();
    if (bmpCompression_) params_.bmpCompression = rleOf(bmpCompression_);
    if (pcxCompression_) params_.pcxCompression = rleOf(pcxCompression_);
    if (pngLevel_) params_.pngCompression = pngLevel_->value();
    if (pngInterlaced_) params_.pngInterlaced = pngInterlaced_->isChecked();
    if (tgaCompression_) params_.tgaCompression = rleOf(tgaCompression_);
    if (jp2Quality_) params_.jp2Quality = jp2Quality_->value();
}

// Relies on the tab index equalling the Page value.
TIOPrevForm::Page TIOPrevForm::currentPage() const { return static_cast<Page>(tabs_->currentIndex()); }

void TIOPrevForm::setCurrentPage(Page page) { tabs_->setCurrentIndex(page); }

QString TIOPrevForm::previewText() const { return info_->text(); }

QImage TIOPrevForm::previewImage() const { return pane_->picture(); }

void TIOPrevForm::refreshPreview() {
    // Stopping the timer keeps a pending timeout from repeating the work after a direct call.
    refresh_.stop();
    // Cleared first, so a skipped or failed preview shows nothing stale.
    pane_->setPicture(QImage());
    info_->clear();
    if (reduced_.empty()) return;
    // The codec follows the current page, not the constructor's extension: on the TIFF page,
    // ".tif" is used even when the dialog opened for ".fax".
    const std::string ext = pageExtension(currentPage());
    const CodecEntry* writer = codecForWrite(ext);
    const CodecEntry* reader = codecForRead(ext);
    // Without a codec the page still edits its parameters, just without a preview.
    if (!writer || !reader) return;
    try {
        const Bytes encoded = encodeToBytes(*writer, reduced_, params_, ext);
        // Decoding the bytes that were just written shows what a reader would actually get,
        // including any loss from the chosen parameters.
        const TImageBuffer back = reader->read(ByteView(encoded.data(), encoded.size()), {});
        pane_->setPicture(qt::toQImage(back, QRect(), qt::Alpha::Drop));
        info_->setText(QStringLiteral("%1 x %2, 编码后 %3 字节").arg(reduced_.width()).arg(reduced_.height()).arg(encoded.size()));
    } catch (const std::exception& e) {
        info_->setText(QStringLiteral("无法预览: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace vtl
