#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "imageproc/Operation.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace vtl {

class TImageView;
class THSVBox;
class THistogramBox;
class TNumberBox;
class TSliderBox;
class TEqualizeRuler;
class TPreviewWorker;
struct Spectrum;

// The pages, by their number (tag).
enum EffectPage : int {
    epContrast = 1,
    epHSL = 2,
    epRGB = 3,
    epUserFilter = 4,
    epHSV = 5,
    epEqualize = 6,
    epBumpMap = 7,
    epLens = 8,
    epWave = 9,
    epMorph = 10,
    epRotate = 11,
    epFFT = 12,
};

// The effect sets of the two commands (bit n: the page of set bit n; bit 0 all pages).
constexpr unsigned kEffectsSet = 4000;
constexpr unsigned kColorAdjustSet = 4190;

// The operation's name of a page ("contrast"), empty for an unknown number.
std::string effectPageName(int tag);

// The preview dialog of the effects and colour-adjust commands: the area to
// process on the left, the active page's preview on the right, one page of
// parameters per effect. Previews are computed off the interface thread on a
// screen-sized copy; the full picture is processed only by "<<" (here) and by
// the command after OK.
class TfPreviews : public QDialog {
    Q_OBJECT
public:
    TfPreviews(unsigned effectSet, QWidget* parent = nullptr);
    ~TfPreviews() override;

    // The area to process (a copy is kept) and the document's background.
    void setSource(const TImageBuffer& area, TColor background);
    // Where the filter file dialogs start; empty: the current folder.
    void setPreviewsFolder(const QString& folder) { previewsFolder_ = folder; }

    // The active page's number and operation name.
    int activeTag() const;
    std::string activePage() const { return effectPageName(activeTag()); }
    // The active page's parameters at the source's full size.
    ParamValues pageParams() const;
    // What OK hands to the command: page, the page's parameters, and the
    // source copy when "<<" changed it. Also removes the frequency selection.
    void fillParams(ParamValues& params);
    bool sourceChanged() const { return sourceChanged_; }
    const TImageBuffer& sourcePicture() const;

    // Lets a test answer the file dialogs and see the messages.
    std::function<QString()> loadFileNameProvider;
    std::function<QString()> saveFileNameProvider;
    std::function<void(const QString&)> messageHook;

    // Recomputes the preview now (Preview, and the automatic triggers).
    void Preview();
    // Blocks until the previews computing have been shown (tests, closing).
    void waitForPreview();
    TPreviewWorker& previewWorker() { return *worker_; }
    // The number of previews shown so far.
    int previewsShown() const { return previewsShown_; }

    // The frame.
    TImageView* PreviewSource = nullptr;
    TImageView* PreviewResult = nullptr;
    QLabel* Label1 = nullptr;  // "原文件:"
    QLabel* Label2 = nullptr;  // "返回值:"
    QPushButton* CopyButton = nullptr;  // "<<"
    QTabWidget* PageControl1 = nullptr;
    QToolButton* LockButton = nullptr;  // Lock preview (down: every change previews)
    QPushButton* PreviewButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // contrast
    TNumberBox* ContrastBox = nullptr;
    QSlider* ContrastSlider = nullptr;
    TNumberBox* BrightnessBox = nullptr;
    QSlider* BrightnessSlider = nullptr;
    // HSV, HSL, RGB: three sliders each (hue, saturation, value / luminosity; red, green, blue)
    std::array<TNumberBox*, 3> HSVBoxes{}, HSLBoxes{}, RGBBoxes{};
    std::array<QSlider*, 3> HSVSliders{}, HSLSliders{}, RGBSliders{};
    THSVBox* BaseColor = nullptr;
    THSVBox* NewColor = nullptr;
    // user filter
    std::array<TNumberBox*, 9> MatrixBoxes{};
    TNumberBox* DivisorBox = nullptr;
    QListWidget* PresetList = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    // equalization
    TEqualizeRuler* RangeRuler = nullptr;      // upper: range low and high
    TEqualizeRuler* ThresholdRuler = nullptr;  // lower: threshold low and high
    QPushButton* EqualizeButton = nullptr;
    QListWidget* ChannelList = nullptr;
    THistogramBox* HistogramBox1 = nullptr;
    // bump map and lens: left, top, width, height
    std::array<TNumberBox*, 4> BumpBoxes{}, LensBoxes{};
    THSVBox* BumpColor = nullptr;
    TNumberBox* QuantityBox = nullptr;
    TNumberBox* RefractionBox = nullptr;
    // wave
    TNumberBox* AmplitudeBox = nullptr;
    TNumberBox* WaveLengthBox = nullptr;
    TNumberBox* PhaseBox = nullptr;
    QCheckBox* ReflectiveBox = nullptr;
    // morph
    QComboBox* MorphFilter = nullptr;
    TNumberBox* WindowSizeBox = nullptr;
    // rotate
    QSlider* AngleSlider = nullptr;
    QLineEdit* AngleEdit = nullptr;
    QToolButton* FlipHButton = nullptr;
    QToolButton* FlipVButton = nullptr;
    // FFT
    TImageView* ImageView1 = nullptr;  // the frequency view
    QPushButton* ClearButton = nullptr;
    QPushButton* RestoreButton = nullptr;
    QCheckBox* GrayBox = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // The rotate box's angle: a decimal number; when the text does not read,
    // its first comma becomes a point (or, without one, its first point a
    // comma) and it is read again; 0 when it still does not read.
    static double readAngle(const QString& text);
    // The channel means of a 24-bit picture (red, green, blue): each row's sum
    // divided by the width, summed over the rows, divided by the height.
    static std::array<int, 3> channelMeans(const TImageBuffer& picture);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* addPage(int tag, const QString& caption);
    void buildFrame();
    void buildContrast();
    void buildHSV();
    void buildHSL();
    void buildRGB();
    void buildUserFilter();
    void buildEqualize();
    void buildBumpMap();
    void buildLens();
    void buildWave();
    void buildMorph();
    void buildRotate();
    void buildFFT();

    void resetPage(int tag);
    void resetAll();
    void PageControl1Change();
    void ParameterChange();
    void setZoomMode();
    void CopyButtonClick();
    void SourceBusyChange();
    void LoadButtonClick();
    void SaveButtonClick();
    void PresetListClick();
    void GrayBoxClick();
    void ColorBoxChange();
    void ChannelListChange();
    void ResultClick(QPoint client);
    void transformThumbnail();
    std::string fftClearRect(bool fullSize) const;
    ParamValues paramsOf(int tag) const;
    void tell(const QString& message);

    unsigned set_;
    QString previewsFolder_;
    std::array<bool, 13> resetDone_{};
    bool resetting_ = false;
    bool sourceChanged_ = false;
    bool shownOnce_ = false;
    std::array<int, 3> means_{0, 0, 0};
    std::unique_ptr<TPreviewWorker> worker_;
    std::shared_ptr<Spectrum> spectrum_;  // the thumbnail's transform
    int thumbN_ = 0;
    int previewsShown_ = 0;
    int sourceWatch_ = 0;
    // The preview's scale when it was made: source zoom factor and scroll origin.
    double factor_ = 1;
    int originX_ = 0, originY_ = 0;
    std::array<TSliderBox*, 2> contrastPairs_{};
    std::array<TSliderBox*, 3> hsvPairs_{}, hslPairs_{}, rgbPairs_{};
};

}  // namespace vtl
