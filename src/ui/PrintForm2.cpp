/*
 * Builds the print dialog on the controls that TPrintFormBase::makeControls creates. It passes in
 * the four size-mode captions, then places the shared number boxes, position buttons, size combo
 * and preview into captioned group boxes: a settings column on the left and a stretching preview
 * on the right. Every control change reaches redrawPreview through connections made in the base;
 * only the preview box's resize signal is hooked here. Each non-spontaneous show centres the
 * dialog, resets the size mode to fit-to-page and redraws. OK prints one page through printPage,
 * then closes with accept.
 */
#include "ui/PrintForm2.h"

#include "ui/PrintNumberBox.h"
#include "ui/PrintPreviewBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Group captions carry one blank on each side.
QString groupCaption(const QString& text) { return QLatin1Char(' ') + text + QLatin1Char(' '); }

// Ties the caption to the control as its buddy and gives the control the same text as its
// accessible name; buddy must not be null.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

}  // namespace

TfPrintForm2::TfPrintForm2(QPrinter* printer, const TImageBuffer& picture, QWidget* parent)
    : TPrintFormBase(printer, picture, parent) {
    setObjectName(QStringLiteral("fPrintForm2"));
    // makeControls must run before any layout line below, since it creates every box, the combo,
    // the button group and the preview placed here. The captions' order must match TPrintSizeMode,
    // because settings() casts the combo index straight to that enum.
    makeControls({QStringLiteral("正常"), QStringLiteral("装满页"), QStringLiteral("伸张到全页"), QStringLiteral("指定尺寸")});
    const QString inches = QStringLiteral("英寸");

    MarginGroup = new QGroupBox(groupCaption(QStringLiteral("边缘") + QStringLiteral(" (") + inches + QStringLiteral(")")), this);
    MarginGroup->setObjectName(QStringLiteral("MarginGroup"));
    auto* mg = new QGridLayout(MarginGroup);
    // The margin boxes form a cross: top and bottom in the middle column, left and right in the
    // outer columns, each caption in the row above its box.
    mg->addWidget(labelFor(QStringLiteral("顶"), MarginTop, MarginGroup), 0, 1, Qt::AlignCenter);
    mg->addWidget(MarginTop, 1, 1);
    mg->addWidget(labelFor(QStringLiteral("左"), MarginLeft, MarginGroup), 2, 0);
    mg->addWidget(MarginLeft, 3, 0);
    mg->addWidget(labelFor(QStringLiteral("右"), MarginRight, MarginGroup), 2, 2);
    mg->addWidget(MarginRight, 3, 2);
    mg->addWidget(labelFor(QStringLiteral("底"), MarginBottom, MarginGroup), 4, 1, Qt::AlignCenter);
    mg->addWidget(MarginBottom, 5, 1);

    PositionGroup = new QGroupBox(groupCaption(QStringLiteral("位置")), this);
    PositionGroup->setObjectName(QStringLiteral("PositionGroup"));
    auto* pg = new QGridLayout(PositionGroup);
    // Ids 0..8 fill a 3x3 grid row by row: id 5 lands at row 1, column 2.
    for (int i = 0; i < kPrintPositionCount; ++i) pg->addWidget(Positions->button(i), i / 3, i % 3);

    SizeGroup = new QGroupBox(groupCaption(QStringLiteral("尺寸")), this);
    SizeGroup->setObjectName(QStringLiteral("SizeGroup"));
    SizeMode->setAccessibleName(QStringLiteral("尺寸"));
    auto* sg = new QGridLayout(SizeGroup);
    // The combo spans all three columns; below it each size box sits between its caption and a
    // unit label.
    sg->addWidget(SizeMode, 0, 0, 1, 3);
    sg->addWidget(labelFor(QStringLiteral("宽"), SizeWidth, SizeGroup), 1, 0);
    sg->addWidget(SizeWidth, 1, 1);
    sg->addWidget(new QLabel(inches, SizeGroup), 1, 2);
    sg->addWidget(labelFor(QStringLiteral("高"), SizeHeight, SizeGroup), 2, 0);
    sg->addWidget(SizeHeight, 2, 1);
    sg->addWidget(new QLabel(inches, SizeGroup), 2, 2);

    GammaGroup = new QGroupBox(groupCaption(QStringLiteral("Gamma 校正")), this);
    GammaGroup->setObjectName(QStringLiteral("GammaGroup"));
    auto* gg = new QHBoxLayout(GammaGroup);
    gg->addWidget(labelFor(QStringLiteral("值"), Gamma, GammaGroup));
    gg->addWidget(Gamma);

    PreviewGroup = new QGroupBox(groupCaption(QStringLiteral("预览")), this);
    PreviewGroup->setObjectName(QStringLiteral("PreviewGroup"));
    auto* vg = new QVBoxLayout(PreviewGroup);
    // A floor on the preview's size, so previewPage gets an area large enough to draw a page even
    // when the dialog is small.
    Preview->setMinimumSize(200, 240);
    vg->addWidget(Preview);

    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetupBtn = new QPushButton(QStringLiteral("打印设置") + QStringLiteral("..."), this);
    SetupBtn->setObjectName(QStringLiteral("SetupBtn"));

    auto* left = new QVBoxLayout;
    left->addWidget(MarginGroup);
    auto* mid = new QHBoxLayout;
    mid->addWidget(PositionGroup);
    mid->addWidget(GammaGroup);
    left->addLayout(mid);
    left->addWidget(SizeGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(SetupBtn);
    left->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    // Stretch factor 1 gives the preview all extra width, while the settings column keeps its
    // natural size.
    top->addWidget(PreviewGroup, 1);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SetupBtn, &QPushButton::clicked, this, [this] { printerSetup(); });
    // Only here is the preview's resize tied to redrawing, so the page picture is rebuilt for its
    // new contents size.
    connect(Preview, &TPrintPreviewBox::resized, this, [this] { redrawPreview(); });
}

void TfPrintForm2::showEvent(QShowEvent* e) {
    TPrintFormBase::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimized window.
    // Only a show by the program centres and resets the dialog, so a restore keeps the user's
    // choices.
    if (e->spontaneous()) return;
    // Centred on the screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TfPrintForm2::FormActivate() {
    // Every show starts at fit-to-page, whatever the combo held. A changed index also redraws
    // through sizeModeChanged; the explicit redraw covers the case where the index was already
    // fit-to-page.
    SizeMode->setCurrentIndex(static_cast<int>(TPrintSizeMode::FitToPage));
    redrawPreview();
}

void TfPrintForm2::OKBtnClick() {
    // accept follows whatever printPage returns, so the dialog closes even when no page was
    // printed.
    printPage();
    accept();
}

}  // namespace vtl
