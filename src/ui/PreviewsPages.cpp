// The dialog's pages: their controls, texts, ranges and connections.
#include "ui/PreviewsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "imageproc/UserFilter.h"
#include "ui/EffectWidgets.h"
#include "ui/EffectWords.h"
#include "ui/HSVBox.h"
#include "ui/HistogramBox.h"
#include "view/ImageView.h"
#include "view/ViewCursors.h"

namespace vtl {
namespace {

// The upper limit of the boxes that hold pixel sizes and other unbounded counts: the bump-map and
// lens rectangles, the wave's amplitude and wave length, and the lens refraction. It is the
// largest 16-bit signed value.
constexpr int kSpinMax = 32767;

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

// Every page is tagged with its EffectPage number in two ways. The object name carries it, so tag
// 6 gives "TabSheet6", and so does the dynamic "tag" property. The page is created without a
// parent; addTab makes the tab widget its parent.
QWidget* TfPreviews::addPage(int tag, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet%1").arg(tag));
    page->setProperty("tag", tag);
    PageControl1->addTab(page, caption);
    return page;
}

namespace {

// A row of "label, slider, box" for a slider page.
TSliderBox* sliderRow(QGridLayout* grid, int row, const QString& text, int lo, int hi, QSlider*& slider,
                      TNumberBox*& box, QWidget* page) {
    QLabel* l = label(text, page);
    // The slider and the number box are given the same range, so both ends of the pair can reach
    // the same values.
    slider = new QSlider(Qt::Horizontal, page);
    slider->setRange(lo, hi);
    slider->setAccessibleName(text);
    box = new TNumberBox(lo, hi, 0, page);
    box->setAccessibleName(text);
    // Setting the box as the buddy lets the label's mnemonic move focus into the number box rather
    // than onto the slider.
    l->setBuddy(box);
    grid->addWidget(l, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(box, row, 2);
    // The pages connect to this pair's changed signal, not to the slider's or the box's own
    // signals.
    return new TSliderBox(slider, box);
}

}  // namespace

void TfPreviews::buildContrast() {
    QWidget* page = addPage(epContrast, effectWord(7));
    auto* grid = new QGridLayout(page);
    // Contrast and brightness both run from -100 to 100. The page caption and the contrast row
    // share the same word.
    contrastPairs_[0] = sliderRow(grid, 0, effectWord(7) + QLatin1Char(':'), -100, 100, ContrastSlider, ContrastBox, page);
    contrastPairs_[1] = sliderRow(grid, 1, effectWord(8) + QLatin1Char(':'), -100, 100, BrightnessSlider, BrightnessBox, page);
    // The empty third row takes the spare height, which keeps both slider rows at the top of the
    // page.
    grid->setRowStretch(2, 1);
    for (TSliderBox* s : contrastPairs_) connect(s, &TSliderBox::changed, this, [this] { ParameterChange(); });
}

void TfPreviews::buildHSV() {
    QWidget* page = addPage(epHSV, QStringLiteral("HSV"));
    auto* grid = new QGridLayout(page);
    const QString texts[] = {effectWord(9) + QStringLiteral(" (H):"), effectWord(10) + QStringLiteral(" (S):"),
                             effectWord(11) + QStringLiteral(" (V):")};
    const int ranges[] = {180, 100, 100};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // Hue runs from -180 to 180, while saturation and value run from -100 to 100. Rows 0 to 2
        // hold the three sliders.
        hsvPairs_[k] = sliderRow(grid, i, texts[i], -ranges[i], ranges[i], HSVSliders[k], HSVBoxes[k], page);
        connect(hsvPairs_[k], &TSliderBox::changed, this, [this] { ParameterChange(); });
    }
    auto* colors = new QHBoxLayout;
    BaseColor = new THSVBox(page);
    BaseColor->setObjectName(QStringLiteral("BaseColor"));
    BaseColor->setAccessibleName(effectWord(12));
    NewColor = new THSVBox(page);
    NewColor->setObjectName(QStringLiteral("NewColor"));
    NewColor->setAccessibleName(effectWord(13));
    // The base and new colour boxes go through ColorBoxChange instead of ParameterChange. Both get
    // the same fixed size, a colon-ended label as buddy, and a place in one horizontal row.
    for (auto [box, entry] : {std::pair{BaseColor, 12}, std::pair{NewColor, 13}}) {
        box->setFixedSize(110, 70);
        QLabel* l = label(effectWord(entry) + QLatin1Char(':'), page);
        l->setBuddy(box);
        colors->addWidget(l);
        colors->addWidget(box);
        connect(box, &THSVBox::changed, this, [this] { ColorBoxChange(); });
    }
    colors->addStretch();
    // The colour row sits in grid row 3 under the three slider rows and spans all three columns.
    // This page sets no row stretch.
    grid->addLayout(colors, 3, 0, 1, 3);
}

void TfPreviews::buildHSL() {
    QWidget* page = addPage(epHSL, QStringLiteral("HSL"));
    auto* grid = new QGridLayout(page);
    const QString texts[] = {effectWord(9) + QStringLiteral(" (H):"), effectWord(10) + QStringLiteral(" (S):"),
                             effectWord(14) + QStringLiteral(" (L):")};
    const int ranges[] = {180, 100, 100};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // This is the same layout as the HSV page, but the third row is luminosity, from -100 to
        // 100.
        hslPairs_[k] = sliderRow(grid, i, texts[i], -ranges[i], ranges[i], HSLSliders[k], HSLBoxes[k], page);
        connect(hslPairs_[k], &TSliderBox::changed, this, [this] { ParameterChange(); });
    }
    grid->setRowStretch(3, 1);
}

void TfPreviews::buildRGB() {
    QWidget* page = addPage(epRGB, QStringLiteral("RGB"));
    auto* grid = new QGridLayout(page);
    const QString texts[] = {effectWord(15) + QStringLiteral(" (R):"), effectWord(16) + QStringLiteral(" (G):"),
                             effectWord(17) + QStringLiteral(" (B):")};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // All three channels run from -255 to 255.
        rgbPairs_[k] = sliderRow(grid, i, texts[i], -255, 255, RGBSliders[k], RGBBoxes[k], page);
        connect(rgbPairs_[k], &TSliderBox::changed, this, [this] { ParameterChange(); });
    }
    grid->setRowStretch(3, 1);
}

void TfPreviews::buildUserFilter() {
    QWidget* page = addPage(epUserFilter, effectWord(72));
    auto* lay = new QHBoxLayout(page);
    auto* values = new QGroupBox(groupCaption(18), page);
    auto* grid = new QGridLayout(values);
    for (int i = 0; i < 9; ++i) {
        // The nine matrix boxes each take -100 to 100. Each change previews through
        // ParameterChange.
        auto* box = new TNumberBox(-100, 100, 1, values);
        box->setClampRead(false);
        box->setObjectName(QStringLiteral("Matrix%1").arg(i));
        box->setAccessibleName(QStringLiteral("m%1").arg(i));
        MatrixBoxes[static_cast<std::size_t>(i)] = box;
        // The boxes fill a 3 x 3 grid row by row: box 5 goes to row 5 / 3 = 1, column 5 % 3 = 2.
        grid->addWidget(box, i / 3, i % 3);
        connect(box, &TNumberBox::changed, this, [this] { ParameterChange(); });
    }
    QLabel* dl = label(effectWord(20) + QLatin1Char(':'), values);
    DivisorBox = new TNumberBox(-100, 100, 1, values);
    DivisorBox->setObjectName(QStringLiteral("DivisorBox"));
    DivisorBox->setClampRead(false);
    DivisorBox->setFallback(1);
    DivisorBox->setAccessibleName(effectWord(20));
    dl->setBuddy(DivisorBox);
    grid->addWidget(dl, 3, 0);
    // The divisor goes in row 3, under the matrix. It spans columns 1 and 2, and its label sits in
    // column 0.
    grid->addWidget(DivisorBox, 3, 1, 1, 2);
    connect(DivisorBox, &TNumberBox::changed, this, [this] { ParameterChange(); });
    lay->addWidget(values);

    auto* right = new QVBoxLayout;
    auto* presets = new QGroupBox(groupCaption(19), page);
    auto* pl = new QVBoxLayout(presets);
    PresetList = new QListWidget(presets);
    PresetList->setObjectName(QStringLiteral("PresetList"));
    PresetList->setAccessibleName(effectWord(19));
    // The list shows the preset names in the order filterPresets() yields them.
    for (const auto& [name, f] : filterPresets()) PresetList->addItem(QString::fromStdString(name));
    pl->addWidget(PresetList);
    right->addWidget(presets);
    auto* buttons = new QHBoxLayout;
    LoadButton = new QPushButton(effectWord(21), page);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    SaveButton = new QPushButton(effectWord(22), page);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    for (QPushButton* b : {LoadButton, SaveButton}) {
        // With autoDefault off, Load and Save never become the dialog's default button when they
        // take focus, so Enter does not press them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    lay->addLayout(right);
    // Both signals apply a preset. Clicking the item that is already current emits only
    // itemClicked. Clicking another item emits currentRowChanged and then itemClicked, so
    // PresetListClick runs twice.
    connect(PresetList, &QListWidget::itemClicked, this, [this] { PresetListClick(); });
    connect(PresetList, &QListWidget::currentRowChanged, this, [this] {
        // A row change made while resetting_ is set loads no preset, so a reset does not overwrite
        // the matrix.
        if (!resetting_) PresetListClick();
    });
    connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
}

void TfPreviews::buildEqualize() {
    QWidget* page = addPage(epEqualize, effectWord(23));
    auto* lay = new QHBoxLayout(page);
    auto* rulers = new QVBoxLayout;
    QLabel* ul = label(effectWord(23), page);
    RangeRuler = new TEqualizeRuler(page);
    RangeRuler->setObjectName(QStringLiteral("RangeRuler"));
    RangeRuler->setAccessibleName(effectWord(23));
    ul->setBuddy(RangeRuler);
    QLabel* ll = label(effectWord(24), page);
    ThresholdRuler = new TEqualizeRuler(page);
    ThresholdRuler->setObjectName(QStringLiteral("ThresholdRuler"));
    ThresholdRuler->setAccessibleName(effectWord(24));
    ll->setBuddy(ThresholdRuler);
    EqualizeButton = new QPushButton(effectWord(25), page);
    EqualizeButton->setObjectName(QStringLiteral("EqualizeButton"));
    EqualizeButton->setCheckable(true);
    EqualizeButton->setAutoDefault(false);
    // The column holds, from top to bottom: the range label and ruler, the threshold label and
    // ruler, and the checkable equalize button.
    for (QWidget* w : std::initializer_list<QWidget*>{ul, RangeRuler, ll, ThresholdRuler, EqualizeButton}) rulers->addWidget(w);
    rulers->addStretch();
    // The rulers get stretch 3 against the histogram group's 2, so they take three fifths of any
    // extra width.
    lay->addLayout(rulers, 3);

    auto* hist = new QGroupBox(groupCaption(26), page);
    auto* hl = new QHBoxLayout(hist);
    HistogramBox1 = new THistogramBox(hist);
    HistogramBox1->setObjectName(QStringLiteral("HistogramBox1"));
    HistogramBox1->setMinimumSize(120, 100);
    ChannelList = new QListWidget(hist);
    ChannelList->setObjectName(QStringLiteral("ChannelList"));
    ChannelList->setAccessibleName(effectWord(26));
    ChannelList->setFixedWidth(64);
    // Each channel item starts unchecked and can be checked and selected. The first three reuse
    // the red, green and blue words of the RGB page.
    for (int entry : {15, 16, 17, 27}) {
        auto* item = new QListWidgetItem(effectWord(entry), ChannelList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    hl->addWidget(HistogramBox1, 1);
    hl->addWidget(ChannelList);
    lay->addWidget(hist, 2);
    // This reads PreviewSource's document, so buildFrame must already have created PreviewSource
    // when this page is built.
    HistogramBox1->bind(&PreviewSource->document());

    for (TEqualizeRuler* r : {RangeRuler, ThresholdRuler})
        connect(r, &TEqualizeRuler::changed, this, [this] { ParameterChange(); });
    connect(EqualizeButton, &QPushButton::toggled, this, [this] { ParameterChange(); });
    // itemChanged fires on any change to an item's data, not only on its check state, so
    // ChannelListChange runs on each of them.
    connect(ChannelList, &QListWidget::itemChanged, this, [this] { ChannelListChange(); });
}

namespace {

// Left, top, width and height boxes of the bump-map and lens pages.
void placeBoxes(QGridLayout* grid, std::array<TNumberBox*, 4>& boxes, QWidget* parent) {
    const int entries[] = {29, 30, 31, 32};
    for (int i = 0; i < 4; ++i) {
        // Every box takes 0 to kSpinMax.
        auto* box = new TNumberBox(0, kSpinMax, 10, parent);
        box->setAccessibleName(effectWord(entries[i]));
        QLabel* l = label(effectWord(entries[i]) + QLatin1Char(':'), parent);
        l->setBuddy(box);
        // Boxes are placed in pairs of columns: left at row 0, columns 0-1; top at row 1, columns
        // 0-1; width at row 0, columns 2-3; height at row 1, columns 2-3.
        grid->addWidget(l, i % 2, (i / 2) * 2);
        grid->addWidget(box, i % 2, (i / 2) * 2 + 1);
        boxes[static_cast<std::size_t>(i)] = box;
    }
}

}  // namespace

void TfPreviews::buildBumpMap() {
    QWidget* page = addPage(epBumpMap, effectWord(90));
    auto* lay = new QVBoxLayout(page);
    auto* group = new QGroupBox(groupCaption(28), page);
    auto* grid = new QGridLayout(group);
    placeBoxes(grid, BumpBoxes, group);
    QLabel* cl = label(effectWord(33) + QLatin1Char(':'), group);
    BumpColor = new THSVBox(group);
    BumpColor->setObjectName(QStringLiteral("BumpColor"));
    BumpColor->setAccessibleName(effectWord(33));
    BumpColor->setFixedSize(110, 70);
    cl->setBuddy(BumpColor);
    grid->addWidget(cl, 0, 4);
    // The colour box spans rows 0 to 2 in column 5, beside the four boxes and the quantity row.
    grid->addWidget(BumpColor, 0, 5, 3, 1);
    QLabel* ql = label(effectWord(34) + QStringLiteral(" (%):"), group);
    // The quantity is a percentage from 0 to 100, placed in row 2 under the rectangle boxes.
    QuantityBox = new TNumberBox(0, 100, 10, group);
    QuantityBox->setAccessibleName(effectWord(34));
    ql->setBuddy(QuantityBox);
    grid->addWidget(ql, 2, 0);
    grid->addWidget(QuantityBox, 2, 1);
    lay->addWidget(group);
    lay->addStretch();
    for (TNumberBox* b : BumpBoxes) connect(b, &TNumberBox::changed, this, [this] { ParameterChange(); });
    connect(QuantityBox, &TNumberBox::changed, this, [this] { ParameterChange(); });
    connect(BumpColor, &THSVBox::changed, this, [this] { ParameterChange(); });
}

void TfPreviews::buildLens() {
    QWidget* page = addPage(epLens, effectWord(35));
    auto* lay = new QVBoxLayout(page);
    auto* group = new QGroupBox(groupCaption(35), page);
    auto* grid = new QGridLayout(group);
    placeBoxes(grid, LensBoxes, group);
    QLabel* rl = label(effectWord(36) + QLatin1Char(':'), group);
    // The refraction goes in row 2, under the four lens rectangle boxes.
    RefractionBox = new TNumberBox(0, kSpinMax, 1, group);
    RefractionBox->setAccessibleName(effectWord(36));
    rl->setBuddy(RefractionBox);
    grid->addWidget(rl, 2, 0);
    grid->addWidget(RefractionBox, 2, 1);
    lay->addWidget(group);
    lay->addStretch();
    for (TNumberBox* b : LensBoxes) connect(b, &TNumberBox::changed, this, [this] { ParameterChange(); });
    connect(RefractionBox, &TNumberBox::changed, this, [this] { ParameterChange(); });
}

void TfPreviews::buildWave() {
    QWidget* page = addPage(epWave, effectWord(67));
    auto* lay = new QVBoxLayout(page);
    auto* group = new QGroupBox(groupCaption(67), page);
    auto* grid = new QGridLayout(group);
    AmplitudeBox = new TNumberBox(0, kSpinMax, 1, group);
    WaveLengthBox = new TNumberBox(0, kSpinMax, 1, group);
    // The phase runs from 0 to 359. Amplitude and wave length take 0 to kSpinMax.
    PhaseBox = new TNumberBox(0, 359, 1, group);
    const std::pair<TNumberBox*, int> rows[] = {{AmplitudeBox, 68}, {WaveLengthBox, 69}, {PhaseBox, 70}};
    int row = 0;
    for (auto [box, entry] : rows) {
        QLabel* l = label(effectWord(entry), group);
        box->setAccessibleName(effectWord(entry));
        l->setBuddy(box);
        grid->addWidget(l, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
        connect(box, &TNumberBox::changed, this, [this] { ParameterChange(); });
    }
    ReflectiveBox = new QCheckBox(effectWord(71), group);
    ReflectiveBox->setObjectName(QStringLiteral("ReflectiveBox"));
    // After the loop, row is 3, so the reflective check box goes under the three number rows and
    // spans both columns.
    grid->addWidget(ReflectiveBox, row, 0, 1, 2);
    connect(ReflectiveBox, &QCheckBox::toggled, this, [this] { ParameterChange(); });
    lay->addWidget(group);
    lay->addStretch();
}

void TfPreviews::buildMorph() {
    QWidget* page = addPage(epMorph, effectWord(73));
    auto* lay = new QVBoxLayout(page);
    auto* group = new QGroupBox(groupCaption(73), page);
    auto* grid = new QGridLayout(group);
    QLabel* fl = label(effectWord(66) + QLatin1Char(':'), group);
    MorphFilter = new QComboBox(group);
    MorphFilter->setObjectName(QStringLiteral("MorphFilter"));
    MorphFilter->setAccessibleName(effectWord(66));
    // The four filter words fill combo indexes 0 to 3 in word order.
    for (int entry = 75; entry <= 78; ++entry) MorphFilter->addItem(effectWord(entry));
    fl->setBuddy(MorphFilter);
    QLabel* wl = label(effectWord(74) + QLatin1Char(':'), group);
    // The window size runs from 1 to 64.
    WindowSizeBox = new TNumberBox(1, 64, 1, group);
    WindowSizeBox->setFallback(1);
    WindowSizeBox->setAccessibleName(effectWord(74));
    wl->setBuddy(WindowSizeBox);
    grid->addWidget(fl, 0, 0);
    grid->addWidget(MorphFilter, 0, 1);
    grid->addWidget(wl, 1, 0);
    grid->addWidget(WindowSizeBox, 1, 1);
    lay->addWidget(group);
    lay->addStretch();
    connect(MorphFilter, &QComboBox::currentIndexChanged, this, [this] { ParameterChange(); });
    connect(WindowSizeBox, &TNumberBox::changed, this, [this] { ParameterChange(); });
}

void TfPreviews::buildRotate() {
    QWidget* page = addPage(epRotate, effectWord(79));
    auto* grid = new QGridLayout(page);
    QLabel* al = label(effectWord(79) + QLatin1Char(':'), page);
    AngleSlider = new QSlider(Qt::Horizontal, page);
    AngleSlider->setObjectName(QStringLiteral("AngleSlider"));
    // The slider counts hundredths of the angle: ±18000 is the ±180 shown in the edit, and slider
    // value 4550 shows 45.5.
    AngleSlider->setRange(-18000, 18000);
    AngleSlider->setAccessibleName(effectWord(79));
    AngleEdit = new QLineEdit(QStringLiteral("0"), page);
    AngleEdit->setObjectName(QStringLiteral("AngleEdit"));
    AngleEdit->setFixedWidth(60);
    AngleEdit->setAccessibleName(effectWord(79));
    al->setBuddy(AngleEdit);
    grid->addWidget(al, 0, 0);
    grid->addWidget(AngleSlider, 0, 1);
    grid->addWidget(AngleEdit, 0, 2);
    QLabel* fl = label(effectWord(80) + QLatin1Char(':'), page);
    FlipHButton = new QToolButton(page);
    FlipHButton->setObjectName(QStringLiteral("FlipHButton"));
    FlipHButton->setText(effectWord(81));
    FlipVButton = new QToolButton(page);
    FlipVButton->setObjectName(QStringLiteral("FlipVButton"));
    FlipVButton->setText(effectWord(82));
    auto* flips = new QHBoxLayout;
    for (QToolButton* b : {FlipHButton, FlipVButton}) {
        b->setCheckable(true);
        b->setAccessibleName(b->text());
        flips->addWidget(b);
        // Each flip button is checkable, and toggling either one previews.
        connect(b, &QToolButton::toggled, this, [this] { ParameterChange(); });
    }
    flips->addStretch();
    grid->addWidget(fl, 1, 0);
    grid->addLayout(flips, 1, 1, 1, 2);
    grid->setRowStretch(2, 1);
    connect(AngleSlider, &QSlider::valueChanged, this, [this](int v) {
        // The text is rewritten only when the edit lacks focus, or during a reset. This keeps the
        // rounded slider value from overwriting what the user is typing.
        if (!AngleEdit->hasFocus() || resetting_) {
            // The blocker keeps the edit's signals quiet while its text is set.
            const QSignalBlocker quiet(AngleEdit);
            // The angle is written in the current locale with up to 8 significant digits, so its
            // decimal separator can be a comma. readAngle accepts either a comma or a point.
            AngleEdit->setText(QLocale().toString(v / 100.0, 'g', 8));
        }
        ParameterChange();
    });
    connect(AngleEdit, &QLineEdit::textEdited, this, [this] {
        const double a = readAngle(AngleEdit->text());
        // The typed angle is rounded to hundredths and clamped: "45.678" gives 4567.8, which
        // rounds to slider value 4568.
        const int v = static_cast<int>(std::clamp(std::round(a * 100.0), -18000.0, 18000.0));
        {
            // The slider's signals are blocked here, so its valueChanged handler does not run.
            // ParameterChange is called once, below.
            const QSignalBlocker quiet(AngleSlider);
            AngleSlider->setValue(v);
        }
        // Only an out-of-range angle is rewritten, for example "200" to "180". An in-range text
        // such as "45.678" stays as typed.
        if (std::abs(a) > 180.0) AngleEdit->setText(QLocale().toString(v / 100.0, 'g', 8));
        ParameterChange();
    });
}

void TfPreviews::buildFFT() {
    QWidget* page = addPage(epFFT, QStringLiteral("FFT"));
    auto* lay = new QHBoxLayout(page);
    auto* group = new QGroupBox(groupCaption(84), page);
    auto* gl = new QHBoxLayout(group);
    ImageView1 = new TImageView(group);
    ImageView1->setObjectName(QStringLiteral("ImageView1"));
    ImageView1->setAccessibleName(effectWord(84));
    ImageView1->setToolTip(effectWord(84));
    // The frequency view is a fixed 150 x 150 square that can be selected in and zoomed, including
    // with the wheel.
    ImageView1->setFixedSize(150, 150);
    ImageView1->setFrameShape(QFrame::NoFrame);
    ImageView1->setMouseInteract(mi(miSelect) | mi(miZoom));
    ImageView1->setMouseWheelZoom(true);
    gl->addWidget(ImageView1);
    auto* buttons = new QVBoxLayout;
    ClearButton = new QPushButton(effectWord(85), group);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    RestoreButton = new QPushButton(effectWord(86), group);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    for (QPushButton* b : {ClearButton, RestoreButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    gl->addLayout(buttons);
    lay->addWidget(group);
    auto* right = new QVBoxLayout;
    GrayBox = new QCheckBox(effectWord(41), page);
    GrayBox->setObjectName(QStringLiteral("GrayBox"));
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The progress bar runs from 0 to 100 and starts empty.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setAccessibleName(effectWord(0));
    right->addWidget(GrayBox);
    right->addStretch();
    right->addWidget(ProgressBar1);
    lay->addLayout(right);
    // Clear only previews again and leaves ImageView1's selection as it is. Restore removes the
    // selection first and then previews.
    connect(ClearButton, &QPushButton::clicked, this, [this] { Preview(); });
    connect(RestoreButton, &QPushButton::clicked, this, [this] {
        ImageView1->deselect();
        Preview();
    });
    // clicked is emitted only for user clicks and not for setChecked, so setting GrayBox in code
    // does not call GrayBoxClick.
    connect(GrayBox, &QCheckBox::clicked, this, [this] { GrayBoxClick(); });
}

// ---- state -----------------------------------------------------------------

}  // namespace vtl
