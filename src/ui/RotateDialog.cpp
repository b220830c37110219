/*
 * Implements a stepping up-down widget bound to a line edit, and the rotation preview dialog that
 * uses it. TUpDown keeps no value apart from its last good number: it reads its position from the
 * edit's text and writes steps back into that text, clamped to its range. TfRotate copies a
 * picture into its own view with setPicture and shrinks it to the view's width. Each time the
 * dialog is shown it resets the angle and begins an OperationPreview on the view's document. After
 * that, each change of the edit or click of the check box re-runs the preview and fits the view to
 * the result.
 */
#include "ui/RotateDialog.h"

#include "imageproc/Apply.h"
#include "imageproc/Operation.h"
#include "ui/OperationDialogs.h"
#include "view/ImageView.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vtl {

// Both arrows auto-repeat while held. Each step first reads the position from the edit, so a
// number typed by hand is where the next step starts.
TUpDown::TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), edit_(associate), min_(minimum), max_(maximum) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("增加"));
    up_->setToolTip(QStringLiteral("增加"));
    down_->setAccessibleName(QStringLiteral("减少"));
    down_->setToolTip(QStringLiteral("减少"));
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        lay->addWidget(b);
    }
    // Steps are clamped by setPosition: with the range -359..359 and the edit showing 359, the up
    // arrow writes 359 again.
    connect(up_, &QToolButton::clicked, this, [this] { setPosition(position() + 1); });
    connect(down_, &QToolButton::clicked, this, [this] { setPosition(position() - 1); });
}

// last_ is mutable so that this const read can update it. For example, after "12" the edit holds
// "abc": the position stays 12, and up gives 13. A typed 500 reads as 359.
int TUpDown::position() const {
    bool ok = false;
    const int v = edit_->text().trimmed().toInt(&ok);
    // Text that is not a number leaves the position where it was.
    if (ok) last_ = std::clamp(v, min_, max_);
    return last_;
}

// Writing the edit emits its textChanged signal, so in TfRotate every arrow step redraws the
// preview.
void TUpDown::setPosition(int p) {
    last_ = std::clamp(p, min_, max_);
    edit_->setText(QString::number(last_));
}

TfRotate::TfRotate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fRotate"));
    setWindowTitle(QStringLiteral("旋转预览"));
    resize(333, 254);

    Label1 = new QLabel(QStringLiteral("角度:"), this);
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // angle() clamps to this same range through minimum() and maximum(), so the edit and the
    // arrows agree on -359..359.
    UpDown1 = new TUpDown(Edit1, -359, 359, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    CheckBox1 = new QCheckBox(QStringLiteral("反转"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ImageView1 = new TImageView(this);
    ImageView1->setObjectName(QStringLiteral("ImageView1"));
    ImageView1->setFixedSize(185, 153);
    ImageView1->setAccessibleName(QStringLiteral("预览"));
    ImageView1->setToolTip(QStringLiteral("旋转后的预览"));
    // The operation named "Rotate1" must be registered, because the result of find is dereferenced
    // directly.
    preview_ = std::make_unique<vtl::OperationPreview>(ImageView1->document(), *vtl::operations().find("Rotate1"));
    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);

    auto* controls = new QVBoxLayout;
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(Label1);
    angleRow->addWidget(Edit1);
    angleRow->addWidget(UpDown1);
    controls->addLayout(angleRow);
    controls->addWidget(CheckBox1);
    controls->addStretch();
    controls->addWidget(OKBtn);
    controls->addWidget(CancelBtn);
    auto* top = new QHBoxLayout(this);
    top->addWidget(ImageView1);
    top->addLayout(controls);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The check box uses clicked, not toggled, so the setChecked(false) in FormActivate does not
    // redraw the preview.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Edit1Change(); });
}

TfRotate::~TfRotate() = default;

// For example, "  45 " gives 45, "720" gives 359, and "12.5" fails toInt and gives 0.
int TfRotate::angle() const {
    bool ok = false;
    const int a = Edit1->text().trimmed().toInt(&ok);
    return ok ? std::clamp(a, UpDown1->minimum(), UpDown1->maximum()) : 0;
}

// The preview document's undo history is emptied, so the preview starts with no history of its
// own. Resample then gets the view's width, which is fixed at 185, as the target width.
void TfRotate::setPicture(const vtl::Document& doc) {
    vtl::Document& p = ImageView1->document();
    p.image() = doc.image();
    p.background = doc.background;
    p.undo().clear();
    ImageView1->imageReplaced();
    vtl::ParamValues v;
    v.set("width", ImageView1->width());
    v.set("height", -1);
    v.set("filter", 0);
    vtl::applyOperation(p, *vtl::operations().find("Resample1"), v);
    ImageView1->Fit();
}

void TfRotate::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the dialog on its screen's available area each time it is shown, before the controls
    // reset.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TfRotate::FormActivate() {
    // Quiet while the controls go back to 0: otherwise the edit's change would
    // restore the previous use's preview over the new picture.
    resetting_ = true;
    UpDown1->setPosition(0);
    CheckBox1->setChecked(false);
    resetting_ = false;
    // begin comes after the reset, so it starts from the picture as setPicture left it.
    preview_->begin();
    Edit1->setFocus();
}

// Runs the preview with the clamped angle and interpolation 1 or 0, then Fit re-zooms the view to
// whatever the preview now shows.
void TfRotate::Edit1Change() {
    if (resetting_) return;
    vtl::ParamValues v;
    v.set("angle", angle());
    v.set("interpolate", CheckBox1->isChecked() ? 1 : 0);
    preview_->show(v);
    ImageView1->Fit();
}

}  // namespace vtl
