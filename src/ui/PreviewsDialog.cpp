/*
 * Builds the effect-preview dialog: a source view with a picture, a result view, a frame of
 * buttons and one tab page for each effect chosen by a bit set. paramsOf turns a page's widgets
 * into named parameter values. Preview renders the visible part of the source at its current zoom,
 * scales the positional parameters to that zoom and hands the registered operation to
 * TPreviewWorker, whose show callback fills the result view; the FFT page instead works from a
 * thumbnail spectrum. The "<<" button runs the operation on the source document through the shared
 * runner, then resets and previews every page. The flags resetting_ and shownOnce_ keep widget
 * signals from starting previews while values are set in code or before the first show.
 */
#include "ui/PreviewsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/gui/QtImage.h"
#include "imageproc/Fourier.h"
#include "imageproc/Resample.h"
#include "imageproc/UserFilter.h"
#include "ui/EffectWidgets.h"
#include "ui/EffectWords.h"
#include "ui/HSVBox.h"
#include "ui/HistogramBox.h"
#include "ui/OperationRunner.h"
#include "ui/PreviewWorker.h"
#include "view/ImageView.h"
#include "view/ViewCursors.h"

namespace vtl {
namespace {

// The pages in the order they appear, with their bit in the effect set.
struct PageInfo {
    // The value each page stores in its "tag" property; activeTag() reads it back and resetDone_
    // is indexed by it.
    int tag;
    // The bit of the constructor's effect set that selects this page; bit 0 of the set selects
    // every page.
    int bit;
    const char* name;
};
// The order here is the order in which the constructor builds the pages, and so the order of the
// tabs.
constexpr PageInfo kPages[] = {
    {epContrast, 1, "contrast"}, {epHSV, 2, "hsv"},          {epHSL, 3, "hsl"},     {epRGB, 4, "rgb"},
    {epUserFilter, 5, "filter"}, {epEqualize, 6, "equalize"}, {epBumpMap, 7, "bump"}, {epLens, 8, "lens"},
    {epWave, 9, "wave"},         {epMorph, 10, "morph"},     {epRotate, 11, "rotate"}, {epFFT, 12, "fft"},
};

// Pages on which clicks zoom the source view; on the others it stays fitted.
bool zoomsSource(int tag) { return (tag >= epContrast && tag <= epEqualize) || tag == epMorph; }

// Takes the low byte first, so 0x204080 gives "128:64:32".
QString colorText(TColor c) {
    return QStringLiteral("%1:%2:%3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// Joins the ruler's three channel values with colons, low or high ends as chosen, for example
// "0:10:255".
std::string rgbText(const TEqualizeRuler* r, bool high) {
    std::string s;
    for (int c = 0; c < 3; ++c) {
        if (c) s += ':';
        s += std::to_string(high ? r->high(c) : r->low(c));
    }
    return s;
}

}  // namespace

// Yields an empty string for a tag not in the table.
std::string effectPageName(int tag) {
    for (const PageInfo& p : kPages)
        if (p.tag == tag) return p.name;
    return {};
}

// Parses with the current locale first. If that fails, the first comma becomes a point (or, if
// there is no comma, the first point becomes a comma) and the text is parsed once more, so either
// decimal mark is accepted. Text that still fails, or that gives an infinite or NaN value, yields
// 0.
double TfPreviews::readAngle(const QString& typed) {
    const QString text = typed.trimmed();
    const QLocale locale;
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (ok) return v;
    QString other = text;
    const int comma = other.indexOf(QLatin1Char(','));
    if (comma >= 0)
        other[comma] = QLatin1Char('.');
    else if (const int point = other.indexOf(QLatin1Char('.')); point >= 0)
        other[point] = QLatin1Char(',');
    v = locale.toDouble(other, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Averages each row first and then averages the row means, so the sums stay small; integer
// division truncates at both steps. Any format other than Rgb24, and any empty picture, gives
// zeros.
std::array<int, 3> TfPreviews::channelMeans(const TImageBuffer& img) {
    std::array<long long, 3> sum{0, 0, 0};
    if (img.format() != PixelFormat::Rgb24 || img.empty()) return {0, 0, 0};
    for (std::int32_t y = 0; y < img.height(); ++y) {
        std::array<long long, 3> row{0, 0, 0};
        const std::uint8_t* p = img.scanline(y);
        for (std::int32_t x = 0; x < img.width(); ++x, p += 3) {
            // Pixels are stored blue, green, red, so the third byte goes to entry 0 (red).
            row[0] += p[2];
            row[1] += p[1];
            row[2] += p[0];
        }
        // Example: a row with red bytes 10 and 21 gives 31 / 2 = 15.
        for (std::size_t c = 0; c < 3; ++c) sum[c] += row[c] / img.width();
    }
    return {static_cast<int>(sum[0] / img.height()), static_cast<int>(sum[1] / img.height()),
            static_cast<int>(sum[2] / img.height())};
}

// Only the pages selected by effectSet are built, in table order. Afterwards the frame's buttons
// are moved behind the pages' fields in the tab order.
TfPreviews::TfPreviews(unsigned effectSet, QWidget* parent)
    : QDialog(parent), set_(effectSet), worker_(std::make_unique<TPreviewWorker>()) {
    setObjectName(QStringLiteral("fPreviews"));
    setWindowTitle(effectWord(0));
    setFixedSize(521, 390);  // a fixed border
    buildFrame();
    // Bit 0 stands for every page; otherwise only pages whose bit is set are built. A set of 4,
    // for example, builds the HSV page alone.
    const bool all = set_ & 1u;
    for (const PageInfo& p : kPages) {
        if (!all && !(set_ & (1u << p.bit))) continue;
        switch (p.tag) {
        case epContrast: buildContrast(); break;
        case epHSV: buildHSV(); break;
        case epHSL: buildHSL(); break;
        case epRGB: buildRGB(); break;
        case epUserFilter: buildUserFilter(); break;
        case epEqualize: buildEqualize(); break;
        case epBumpMap: buildBumpMap(); break;
        case epLens: buildLens(); break;
        case epWave: buildWave(); break;
        case epMorph: buildMorph(); break;
        case epRotate: buildRotate(); break;
        case epFFT: buildFFT(); break;
        default: break;
        }
    }
    // Tab goes through the pages' fields before the frame's buttons, which were made first.
    // (Qt leaves the order alone when the first widget takes no focus.)
    QWidget* last = this;
    // Walks the whole focus chain and keeps the last widget that can take focus, which is where
    // the frame buttons are attached.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus) last = w;
    // A button that is itself the last focusable widget is skipped, because it cannot be ordered
    // after itself.
    for (QWidget* b : std::initializer_list<QWidget*>{CopyButton, LockButton, PreviewButton, OKButton, CancelButton}) {
        if (b == last) continue;
        setTabOrder(last, b);
        last = b;
    }
    // Adding tabs during construction already emits currentChanged; until the first show, the
    // deferred call in showEvent handles the first page.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (shownOnce_) PageControl1Change();
    });
    // busy() is false once the preview has been shown, which keeps a queued late percentage from
    // refilling the bar.
    connect(worker_.get(), &TPreviewWorker::progress, this, [this](int p) {
        // A late report of a preview already shown leaves the bar at 0.
        if (ProgressBar1 && worker_->busy()) ProgressBar1->setValue(p);
    });
    connect(worker_.get(), &TPreviewWorker::failed, this, [this](const QString& m) { tell(m); });
}

// The watch callback captures this, so it is removed before anything else is torn down.
TfPreviews::~TfPreviews() {
    PreviewSource->document().unwatch(sourceWatch_);
    // Raising the generation keeps the running job's show callback, which touches the views, from
    // running while the dialog is destroyed; waitIdle then joins the thread.
    worker_->discard();
    worker_->waitIdle();
    if (HistogramBox1) HistogramBox1->bind(nullptr);
}

void TfPreviews::buildFrame() {
    Label1 = new QLabel(effectWord(1) + QLatin1Char(':'), this);
    Label1->setGeometry(8, 2, 191, 16);
    PreviewSource = new TImageView(this);
    PreviewSource->setObjectName(QStringLiteral("PreviewSource"));
    PreviewSource->setAccessibleName(effectWord(1));
    PreviewSource->setToolTip(effectWord(1));
    PreviewSource->setGeometry(8, 20, 191, 135);
    PreviewSource->setFrameShape(QFrame::NoFrame);  // the fitted picture takes the whole client
    PreviewSource->setMouseInteract(mi(miScroll));
    PreviewSource->setViewCursor(view::crHand);
    PreviewSource->document().undo().enabled = false;  // "<<" keeps no undo state
    Label1->setBuddy(PreviewSource);

    CopyButton = new QPushButton(QStringLiteral("<<"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(effectWord(6));
    CopyButton->setAccessibleName(effectWord(6));
    CopyButton->setGeometry(204, 75, 30, 25);
    CopyButton->setAutoDefault(false);

    Label2 = new QLabel(effectWord(2) + QLatin1Char(':'), this);
    Label2->setGeometry(239, 2, 191, 16);
    PreviewResult = new TImageView(this);
    PreviewResult->setObjectName(QStringLiteral("PreviewResult"));
    PreviewResult->setAccessibleName(effectWord(2));
    PreviewResult->setToolTip(effectWord(2));
    PreviewResult->setGeometry(239, 20, 191, 135);
    PreviewResult->setFrameShape(QFrame::NoFrame);
    PreviewResult->setMouseInteract(0);
    PreviewResult->setViewCursor(view::crCross);
    // Mouse presses on the result view go to eventFilter, which turns left clicks into
    // ResultClick.
    PreviewResult->viewport()->installEventFilter(this);
    Label2->setBuddy(PreviewResult);

    LockButton = new QToolButton(this);
    LockButton->setObjectName(QStringLiteral("LockButton"));
    LockButton->setCheckable(true);
    LockButton->setText(effectWord(5));
    LockButton->setToolTip(effectWord(5));
    LockButton->setAccessibleName(effectWord(5));
    LockButton->setGeometry(438, 20, 75, 25);
    PreviewButton = new QPushButton(effectWord(0), this);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    PreviewButton->setGeometry(438, 50, 75, 25);
    PreviewButton->setAutoDefault(false);
    OKButton = new QPushButton(effectWord(3), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(438, 100, 75, 25);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(effectWord(4), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(438, 130, 75, 25);
    CancelButton->setAutoDefault(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setGeometry(8, 162, 505, 222);

    // The dialog reacts only to the busy notice, through SourceBusyChange, which greys the buttons
    // while an operation runs on the source.
    sourceWatch_ = PreviewSource->document().watch([this](DocumentChange c) {
        if (c == DocumentChange::Busy) SourceBusyChange();
    });
    connect(LockButton, &QToolButton::toggled, this, [this](bool down) {
        // While locked, previews follow every parameter change, so the Preview button stays
        // disabled; unlocking enables it again unless the source is busy.
        PreviewButton->setEnabled(!down && !PreviewSource->document().busy());
        if (down) Preview();
    });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { Preview(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyButtonClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Scrolling or zooming the source changes what the preview covers. View changes that code
    // causes itself are muted by resetting_.
    connect(PreviewSource, &TImageView::viewChanged, this, [this] {
        if (shownOnce_ && !resetting_) Preview();
    });
}

const TImageBuffer& TfPreviews::sourcePicture() const { return PreviewSource->image(); }

// Replaces the source picture. Clearing resetDone_ makes every page take its defaults again from
// the new picture when it is next shown.
void TfPreviews::setSource(const TImageBuffer& area, TColor background) {
    Document& src = PreviewSource->document();
    src.image() = area;
    src.background = background;
    PreviewSource->imageReplaced();
    PreviewResult->setBackground(background);
    sourceChanged_ = false;
    // sourceChanged_ is cleared with it, so fillParams sends no source picture until "<<" changes
    // the new one.
    resetDone_.fill(false);
}

// Returns 0 when there is no page, and every check of the form tag > 0 relies on this.
int TfPreviews::activeTag() const {
    const QWidget* page = PageControl1->currentWidget();
    return page ? page->property("tag").toInt() : 0;
}

void TfPreviews::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the dialog on its screen on every show, not just the first.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    if (shownOnce_) return;
    // The first page's values are there at once, before anyone can change them.
    if (const int tag = activeTag(); tag > 0 && !resetDone_[static_cast<std::size_t>(tag)]) resetPage(tag);
    // The views take their final client sizes once the dialog is on the
    // screen: fit and preview from the event loop.
    QTimer::singleShot(0, this, [this] {
        // Guards against a second deferred call when the dialog is shown again before the first
        // one has run.
        if (shownOnce_) return;
        shownOnce_ = true;
        PreviewSource->Fit();
        PageControl1Change();
    });
}

// messageHook, when set, replaces the message box, so messages can be caught without a modal
// window.
void TfPreviews::tell(const QString& message) {
    if (messageHook)
        messageHook(message);
    else
        QMessageBox::information(this, windowTitle(), message);
}

// Used after "<<" changes the source, because defaults such as the bump centre and the contrast
// means depend on the picture.
void TfPreviews::resetAll() {
    resetDone_.fill(false);
    for (int i = 0; i < PageControl1->count(); ++i) resetPage(PageControl1->widget(i)->property("tag").toInt());
}

void TfPreviews::resetPage(int tag) {
    // Setting values below emits change signals; resetting_ makes ParameterChange and the
    // view-change handler ignore them.
    resetting_ = true;
    const TImageBuffer& src = PreviewSource->image();
    // Bump and lens default to the picture's centre and to half its longer side. A 300×200 picture
    // gives x 150, y 100 and width and height 150.
    const int w = src.width(), h = src.height(), size = std::max(w, h) / 2;
    switch (tag) {
    case epContrast:
        for (TSliderBox* s : contrastPairs_) s->setValue(0);
        means_ = channelMeans(src);
        break;
    case epHSV:
        for (TSliderBox* s : hsvPairs_) s->setValue(0);
        BaseColor->setColor(clWhite);
        NewColor->setColor(clWhite);
        break;
    case epHSL:
        for (TSliderBox* s : hslPairs_) s->setValue(0);
        break;
    case epRGB:
        for (TSliderBox* s : rgbPairs_) s->setValue(0);
        break;
    case epUserFilter:
        // The identity matrix: only the centre entry, index 4, is 1.
        for (std::size_t i = 0; i < 9; ++i) MatrixBoxes[i]->setValue(i == 4 ? 1 : 0);
        DivisorBox->setValue(0);
        PresetList->clearSelection();
        PresetList->setCurrentRow(-1);
        break;
    case epEqualize:
        RangeRuler->reset();
        ThresholdRuler->reset();
        EqualizeButton->setChecked(false);
        // Only the fourth entry (gray) is checked; ChannelListChange then sets the histogram and
        // both rulers to match.
        for (int i = 0; i < ChannelList->count(); ++i)
            ChannelList->item(i)->setCheckState(i == 3 ? Qt::Checked : Qt::Unchecked);
        ChannelListChange();
        HistogramBox1->Update();
        break;
    case epBumpMap:
    case epLens: {
        auto& boxes = tag == epBumpMap ? BumpBoxes : LensBoxes;
        boxes[0]->setValue(w / 2);
        boxes[1]->setValue(h / 2);
        boxes[2]->setValue(size);
        boxes[3]->setValue(size);
        if (tag == epBumpMap) {
            BumpColor->setColor(clWhite);
            QuantityBox->setValue(0);
        } else {
            RefractionBox->setValue(static_cast<int>(1.7 * 10 - 10));  // n = 1.7
        }
        break;
    }
    case epWave:
        AmplitudeBox->setValue(10);
        WaveLengthBox->setValue(10);
        PhaseBox->setValue(0);
        ReflectiveBox->setChecked(false);
        break;
    case epMorph:
        MorphFilter->setCurrentIndex(0);
        // The window size starts at 1.
        WindowSizeBox->setValue(1);
        break;
    case epRotate:
        AngleSlider->setValue(0);
        AngleEdit->setText(QStringLiteral("0"));
        FlipHButton->setChecked(false);
        FlipVButton->setChecked(false);
        break;
    case epFFT:
        GrayBox->setChecked(true);
        ImageView1->deselect();
        break;
    default: break;
    }
    // The bounds check keeps tags outside resetDone_ from being marked.
    if (tag > 0 && tag < static_cast<int>(resetDone_.size())) resetDone_[static_cast<std::size_t>(tag)] = true;
    resetting_ = false;
}

// A page is reset on its first visit after construction, setSource or "<<", so values the user set
// on it survive later visits.
void TfPreviews::PageControl1Change() {
    const int tag = activeTag();
    if (tag > 0 && !resetDone_[static_cast<std::size_t>(tag)]) resetPage(tag);
    setZoomMode();
    if (tag == epFFT) transformThumbnail();
    Preview();
}

void TfPreviews::setZoomMode() {
    const bool zooms = zoomsSource(activeTag());
    resetting_ = true;  // one preview follows, not one per view change
    PreviewSource->setMouseInteract(zooms ? mi(miZoom) | mi(miScroll) : mi(miScroll));
    PreviewSource->setViewCursor(view::crHand);
    // Pages that do not zoom go back to the fitted view.
    if (!zooms) PreviewSource->Fit();
    resetting_ = false;
}

void TfPreviews::ParameterChange() {
    // Before the first show no preview may start; after it, a change previews only while Lock is
    // down.
    if (resetting_ || !shownOnce_) return;
    if (LockButton->isChecked()) Preview();
}

void TfPreviews::ColorBoxChange() {
    if (resetting_) return;
    resetting_ = true;
    // Turns the colour pair into slider offsets; a new hue of 120 over a base of 30 sets the hue
    // slider to 90.
    hsvPairs_[0]->setValue(NewColor->hue() - BaseColor->hue());
    hsvPairs_[1]->setValue(NewColor->saturation() - BaseColor->saturation());
    hsvPairs_[2]->setValue(NewColor->value() - BaseColor->value());
    resetting_ = false;
    ParameterChange();
}

void TfPreviews::ChannelListChange() {
    unsigned kind = 0, channels = 0;
    const unsigned kinds[] = {THistogramBox::hkRed, THistogramBox::hkGreen, THistogramBox::hkBlue,
                              THistogramBox::hkGray};
    for (int i = 0; i < ChannelList->count() && i < 4; ++i) {
        if (ChannelList->item(i)->checkState() != Qt::Checked) continue;
        kind |= kinds[i];
        // Gray (index 3) maps to all three channel bits, 7; red, green and blue map to bits 0, 1
        // and 2. With red and gray checked, channels is 7.
        channels |= i == 3 ? 7u : 1u << i;
    }
    // With nothing checked, the histogram falls back to gray while the rulers get no channels at
    // all.
    HistogramBox1->setKind(kind ? kind : static_cast<unsigned>(THistogramBox::hkGray));
    RangeRuler->setChannels(channels);
    ThresholdRuler->setChannels(channels);
}

void TfPreviews::PresetListClick() {
    const int row = PresetList->currentRow();
    const auto& presets = filterPresets();
    // The row is -1 after a reset or a cleared selection, and is checked against the preset table
    // before use.
    if (row < 0 || row >= static_cast<int>(presets.size())) return;
    const UserFilter& f = presets[static_cast<std::size_t>(row)].second;
    resetting_ = true;
    for (std::size_t i = 0; i < 9; ++i) MatrixBoxes[i]->setValue(f.m[i]);
    DivisorBox->setValue(f.divisor);
    resetting_ = false;
    ParameterChange();
}

void TfPreviews::LoadButtonClick() {
    // loadFileNameProvider, when set, replaces the file dialog; an empty path means cancel.
    const QString path = loadFileNameProvider
                             ? loadFileNameProvider()
                             : QFileDialog::getOpenFileName(this, effectWord(88), previewsFolder_,
                                                            QStringLiteral("Filter (*.flt)"));
    if (path.isEmpty()) return;
    std::string error;
    // Only a successful load touches the boxes; on failure the error text goes into the message.
    const std::optional<UserFilter> f = loadFilterFile(path.toLocal8Bit().toStdString(), error);
    if (!f) {
        // The boxes keep the filter they had.
        tell(QStringLiteral("\"%1\" 不是滤波器文件, 滤波器没有改变.\n%2")
                 .arg(path, QString::fromLocal8Bit(error.c_str())));
        return;
    }
    resetting_ = true;
    for (std::size_t i = 0; i < 9; ++i) MatrixBoxes[i]->setValue(f->m[i]);
    DivisorBox->setValue(f->divisor);
    resetting_ = false;
    ParameterChange();
}

void TfPreviews::SaveButtonClick() {
    QString path = saveFileNameProvider ? saveFileNameProvider()
                                        : QFileDialog::getSaveFileName(this, effectWord(89), previewsFolder_,
                                                                       QStringLiteral("Filter (*.flt)"));
    if (path.isEmpty()) return;
    // The extension is added only when the name has no suffix at all, so "edge" becomes "edge.flt"
    // while "edge.txt" is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".flt");
    UserFilter f{};
    for (std::size_t i = 0; i < 9; ++i) f.m[i] = MatrixBoxes[i]->value();
    f.divisor = DivisorBox->value();
    std::string error;
    if (!saveFilterFile(path.toLocal8Bit().toStdString(), f, error))
        tell(QStringLiteral("无法保存 \"%1\".\n%2").arg(path, QString::fromLocal8Bit(error.c_str())));
}

void TfPreviews::GrayBoxClick() {
    transformThumbnail();
    Preview();
}

void TfPreviews::transformThumbnail() {
    const TImageBuffer& src = PreviewSource->image();
    // The old spectrum is dropped first, so an empty or non-RGB source leaves none, and Preview
    // then does nothing for the FFT page.
    spectrum_.reset();
    thumbN_ = 0;
    if (src.empty() || src.format() != PixelFormat::Rgb24) return;
    // The longer side 128, the shorter in proportion.
    const std::int64_t w = src.width(), h = src.height();
    // The longer side becomes 128 and the other is scaled and clamped to at least 1. 400×300 gives
    // 128×96, 100×300 gives 42×128, and 1000×2 gives 128×1.
    const std::int32_t tw = w >= h ? 128 : static_cast<std::int32_t>(std::max<std::int64_t>(1, w * 128 / h));
    const std::int32_t th = w >= h ? static_cast<std::int32_t>(std::max<std::int64_t>(1, h * 128 / w)) : 128;
    const TImageBuffer thumb = resamplePicture(src, tw, th, rfBilinear);
    spectrum_ = std::make_shared<Spectrum>(forwardFourier(thumb, GrayBox->isChecked()));
    thumbN_ = spectrum_->n;
}

std::string TfPreviews::fftClearRect(bool fullSize) const {
    if (!ImageView1) return {};
    const TSelection& sel = ImageView1->selection();
    if (!sel.active()) return {};
    std::int64_t r[4] = {sel.mask.x1, sel.mask.y1, sel.mask.x2, sel.mask.y2};
    // The selection is in thumbnail spectrum coordinates. For the full picture it is scaled by
    // fourierSide over thumbN_: with thumbN_ 128 and a full side of 512, an x1 of 10 becomes 40.
    if (fullSize && thumbN_ > 0) {
        const TImageBuffer& src = PreviewSource->image();
        const std::int64_t full = fourierSide(src.width(), src.height());
        // Returns an empty string when there is no view or no active selection, which callers read
        // as "clear nothing".
        for (std::int64_t& v : r) v = v * full / thumbN_;
    }
    return std::to_string(r[0]) + ':' + std::to_string(r[1]) + ':' + std::to_string(r[2]) + ':' + std::to_string(r[3]);
}

ParamValues TfPreviews::paramsOf(int tag) const {
    ParamValues p;
    switch (tag) {
    case epContrast:
        p.set("contrast", contrastPairs_[0]->value());
        p.set("brightness", contrastPairs_[1]->value());
        p.set("mean-r", means_[0]);
        p.set("mean-g", means_[1]);
        p.set("mean-b", means_[2]);
        break;
    case epHSV:
        p.set("hue", hsvPairs_[0]->value());
        p.set("saturation", hsvPairs_[1]->value());
        p.set("value", hsvPairs_[2]->value());
        break;
    case epHSL:
        p.set("hue", hslPairs_[0]->value());
        p.set("saturation", hslPairs_[1]->value());
        p.set("luminosity", hslPairs_[2]->value());
        break;
    case epRGB:
        p.set("red", rgbPairs_[0]->value());
        p.set("green", rgbPairs_[1]->value());
        p.set("blue", rgbPairs_[2]->value());
        break;
    case epUserFilter: {
        std::string m;
        // Nine entries joined by colons, row by row; the identity matrix gives
        // "0:0:0:0:1:0:0:0:0".
        for (std::size_t i = 0; i < 9; ++i) m += (i ? ":" : "") + std::to_string(MatrixBoxes[i]->value());
        p.setText("preset", "");
        p.setText("matrix", m);
        p.set("divisor", DivisorBox->value());
        break;
    }
    case epEqualize:
        p.setText("low", rgbText(ThresholdRuler, false));
        p.setText("high", rgbText(ThresholdRuler, true));
        p.setText("range-low", rgbText(RangeRuler, false));
        p.setText("range-high", rgbText(RangeRuler, true));
        p.set("equalize", EqualizeButton->isChecked() ? 1 : 0);
        break;
    case epBumpMap:
    case epLens: {
        const auto& boxes = tag == epBumpMap ? BumpBoxes : LensBoxes;
        p.set("x", boxes[0]->value());
        p.set("y", boxes[1]->value());
        p.set("width", boxes[2]->value());
        p.set("height", boxes[3]->value());
        if (tag == epBumpMap) {
            p.setText("color", colorText(BumpColor->color()).toStdString());
            p.set("quantity", QuantityBox->value());
        } else {
            p.set("refraction", RefractionBox->value());
        }
        break;
    }
    case epWave:
        p.set("amplitude", AmplitudeBox->value());
        p.set("wavelength", WaveLengthBox->value());
        p.set("phase", PhaseBox->value());
        p.set("reflective", ReflectiveBox->isChecked() ? 1 : 0);
        break;
    case epMorph:
        p.set("filter", MorphFilter->currentIndex());
        p.set("size", WindowSizeBox->value());
        break;
    case epRotate:
        // The slider holds hundredths of a degree, so 4550 gives 45.5.
        p.set("angle", AngleSlider->value() / 100.0);
        p.set("flip-h", FlipHButton->isChecked() ? 1 : 0);
        p.set("flip-v", FlipVButton->isChecked() ? 1 : 0);
        break;
    case epFFT:
        p.set("gray", GrayBox->isChecked() ? 1 : 0);
        // The FFT page sends the clearing rectangle at full-picture scale, unlike the preview,
        // which clears at thumbnail scale.
        p.setText("clear", fftClearRect(true));
        break;
    default: break;
    }
    return p;
}

ParamValues TfPreviews::pageParams() const { return paramsOf(activeTag()); }

void TfPreviews::fillParams(ParamValues& params) {
    const int tag = activeTag();
    // Keys present in params but not set by this page keep the values they already had.
    params.setText("page", effectPageName(tag));
    // The registry's values hold one key each: set the page's over them.
    const ParamValues page = paramsOf(tag);
    // Every numeric key any page can produce; only the ones present in the page's values are
    // copied.
    for (const char* key : {"contrast", "brightness", "mean-r", "mean-g", "mean-b", "hue", "saturation", "value",
                            "luminosity", "red", "green", "blue", "divisor", "equalize", "x", "y", "width", "height",
                            "quantity", "refraction", "amplitude", "wavelength", "phase", "reflective", "filter",
                            "size", "angle", "flip-h", "flip-v", "gray"})
        if (page.has(key)) params.set(key, page.number(key));
    for (const char* key : {"preset", "matrix", "low", "high", "range-low", "range-high", "color", "clear"})
        if (page.has(key)) params.setText(key, page.text(key));
    // The selection has already been read into the values, so it is cleared once the operation's
    // parameters are taken.
    if (tag == epFFT) ImageView1->deselect();
    // A copy of the current source goes along only after "<<" has changed it; otherwise the
    // operation uses its own picture.
    if (sourceChanged_) params.setPicture("source", std::make_shared<const TImageBuffer>(sourcePicture()));
}

// ---- previews ----------------------------------------------------------------

void TfPreviews::Preview() {
    // Each check below ends the call quietly: before the first show, with no registered runnable
    // operation for the page, or with an empty source.
    if (!shownOnce_) return;
    const int tag = activeTag();
    const Operation* op = operations().find("Effect." + effectPageName(tag));
    if (!op || !op->run) return;
    const TImageBuffer& src = PreviewSource->image();
    if (src.empty()) return;
    const TColor background = PreviewSource->background();
    QPointer<TfPreviews> self(this);

    if (tag == epFFT) {
        // Needs the spectrum made by transformThumbnail; a source it could not transform has none.
        if (!spectrum_) return;
        std::shared_ptr<const Spectrum> spectrum = spectrum_;
        std::array<int, 4> clear{};
        // Only tested for emptiness; the rectangle itself is taken from the selection at thumbnail
        // scale.
        const std::string rect = fftClearRect(false);
        const bool clears = !rect.empty();
        if (clears) {
            const TSelection& sel = ImageView1->selection();
            clear = {sel.mask.x1, sel.mask.y1, sel.mask.x2, sel.mask.y2};
        }
        auto frequencies = std::make_shared<TImageBuffer>();
        auto result = std::make_shared<TImageBuffer>();
        worker_->request(
            [spectrum, clears, clear, frequencies, result](const ProgressFn& progress) {
                // The worker edits its own copy, so the shared spectrum stays whole for later
                // previews with another selection.
                Spectrum s = *spectrum;
                if (clears) clearFrequencies(s, clear[0], clear[1], clear[2], clear[3]);
                *frequencies = spectrumPicture(s);
                *result = inverseFourier(s, progress);
            },
            [self, frequencies, result] {
                if (!self) return;
                // The spectrum view is fitted again only when the picture width changed, so the
                // user's zoom on it survives later previews.
                const bool newSize = self->ImageView1->image().width() != frequencies->width();
                self->ImageView1->image() = std::move(*frequencies);
                self->ImageView1->imageReplaced();
                if (newSize) self->ImageView1->Fit();
                self->PreviewResult->image() = std::move(*result);
                self->PreviewResult->imageReplaced();
                // The FFT path resets the bar itself after showing; the other path leaves the bar
                // as it is.
                self->ProgressBar1->setValue(0);
                ++self->previewsShown_;
            });
        return;
    }

    // The screen-sized copy: what the source view shows now, at its zoom.
    QImage shot;
    // Renders the view at its current zoom and crops to the visible part, so the preview covers
    // exactly what the source view shows at screen resolution.
    PreviewSource->renderTo(shot);
    const QRect visible(PreviewSource->offset(), PreviewSource->visibleSize());
    auto work = std::make_shared<TImageBuffer>(qt::fromQImage(shot.copy(visible)));
    work->removeAlpha();
    // A view that shows nothing yields an empty copy, and no preview starts.
    if (work->empty()) return;
    // Stored so that the scaling lambda and the mapping of picture points into the crop use this
    // preview's zoom and scroll position.
    factor_ = PreviewSource->zoom() / 100.0;
    originX_ = PreviewSource->origin().x();
    originY_ = PreviewSource->origin().y();

    // Positions and lengths at the preview's scale.
    ParamValues params = paramsOf(tag);
    const auto scaled = [this](double v) { return std::trunc(v * factor_); };
    if (tag == epBumpMap || tag == epLens) {
        // Picture coordinates go into the crop: at zoom 200 with an origin of 100, an x of 150
        // becomes 150 × 2 - 100 = 200.
        params.set("x", std::trunc(params.number("x") * factor_ - originX_));
        params.set("y", std::trunc(params.number("y") * factor_ - originY_));
        params.set("width", scaled(params.number("width")));
        params.set("height", scaled(params.number("height")));
    } else if (tag == epWave) {
        // Lengths scale with the zoom only; an amplitude of 10 at zoom 50 becomes 5.
        params.set("amplitude", scaled(params.number("amplitude")));
        params.set("wavelength", scaled(params.number("wavelength")));
    }
    worker_->request(
        [op, params, work, background](const ProgressFn& progress) {
            // The operation runs in place on the cropped copy, which the show callback then moves
            // into the result view.
            OperationRun run(*work, nullptr, background, params, progress);
            op->run(run);
        },
        [self, work] {
            if (!self) return;
            // The callback holds the buffer through its shared pointer, so it is still valid even
            // though the worker has finished with it.
            self->PreviewResult->image() = std::move(*work);
            self->PreviewResult->imageReplaced();
            ++self->previewsShown_;
        });
}

void TfPreviews::waitForPreview() { worker_->waitIdle(); }

bool TfPreviews::eventFilter(QObject* watched, QEvent* e) {
    // Every mouse press on the result view is consumed, whatever the button; only left presses do
    // anything.
    if (watched == PreviewResult->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) ResultClick(m->position().toPoint());
        return true;  // the result view has no tools of its own
    }
    return QDialog::eventFilter(watched, e);
}

void TfPreviews::ResultClick(QPoint client) {
    const int tag = activeTag();
    const QPoint at = PreviewResult->clientToImage(client);
    const TImageBuffer& shown = PreviewResult->image();
    // Clicks beside the preview (on the view's background) pick nothing.
    if (at.x() < 0 || at.y() < 0 || at.x() >= shown.width() || at.y() >= shown.height()) return;
    // HSV takes the clicked result colour as the base colour; ColorBoxChange then turns the pair
    // into slider offsets.
    if (tag == epHSV) {
        if (shown.format() != PixelFormat::Rgb24) return;
        const std::uint8_t* p = shown.scanline(at.y()) + 3 * at.x();
        // Bytes are blue, green, red, so makeColor gets them in reverse.
        BaseColor->setColor(makeColor(p[2], p[1], p[0]));
        ColorBoxChange();
    } else if (tag == epBumpMap || tag == epLens) {
        // Back through the source view's zoom and scroll position to a picture point.
        const double f = PreviewSource->zoom() / 100.0;
        const QPoint o = PreviewSource->origin();
        auto& boxes = tag == epBumpMap ? BumpBoxes : LensBoxes;
        resetting_ = true;
        // The inverse of Preview's mapping: a click at 200 with an origin of 100 at zoom 200 gives
        // (200 + 100) / 2 = 150.
        boxes[0]->setValue(static_cast<int>(std::trunc((at.x() + o.x()) / f)));
        boxes[1]->setValue(static_cast<int>(std::trunc((at.y() + o.y()) / f)));
        resetting_ = false;
        ParameterChange();
    }
}

void TfPreviews::CopyButtonClick() {
    const int tag = activeTag();
    const Operation* op = operations().find("Effect." + effectPageName(tag));
    std::shared_ptr<Document> doc = PreviewSource->sharedDocument();
    // Does nothing while an operation already runs on the source document.
    if (!op || doc->busy()) return;
    const ParamValues params = paramsOf(tag);
    if (tag == epFFT) ImageView1->deselect();
    QPointer<TfPreviews> self(this);
    // The buttons wait while the work runs (the source document's busy notice).
    operationRunner().start(doc, *op, params, [self](ApplyResult& r) {
        if (!self) return;
        // Stays set once any run has changed the picture, so fillParams sends the source to the
        // final operation.
        if (r.changed) self->sourceChanged_ = true;
        self->PreviewSource->refresh();
        // The picture may have changed size or content, so every page takes fresh defaults before
        // the new preview.
        self->resetAll();
        // The view is fitted again with resetting_ set, so the single Preview below is the only
        // one that runs.
        if (!zoomsSource(self->activeTag())) {
            self->resetting_ = true;
            self->PreviewSource->Fit();
            self->resetting_ = false;
        }
        if (self->activeTag() == epFFT) self->transformThumbnail();
        self->Preview();
    });
}

// Lock keeps the Preview button disabled even once the source is no longer busy.
void TfPreviews::SourceBusyChange() {
    const bool busy = PreviewSource->document().busy();
    CopyButton->setEnabled(!busy);
    OKButton->setEnabled(!busy);
    PreviewButton->setEnabled(!busy && !LockButton->isChecked());
}

}  // namespace vtl
