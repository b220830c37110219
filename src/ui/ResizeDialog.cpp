/*
 * A dialog that edits a width and height in pixels and picks a resampling filter. Each show writes
 * storedWidth and storedHeight into the edits and resets the filter to none. While the aspect box
 * is checked, typing in one edit rewrites the other in the stored ratio. The changing_ flag stops
 * that rewrite from echoing back through the other edit's textChanged. The dialog only collects
 * the numbers; accept and reject report the choice.
 */
#include "ui/ResizeDialog.h"

#include "imageproc/Resample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <cmath>

namespace vtl {

namespace {

// round(value x num / den), ties to even; the product in 64 bits so that a
// large typed number cannot overflow; nothing when the stored side is 0.
bool scaled(int value, int num, int den, int& out) {
    if (den == 0) return false;
    // For a typed 300 with stored 640x480, the height is nearbyint(300 * 480 / 640) = 225.
    const double r = std::nearbyint(static_cast<double>(static_cast<long long>(value) * num) / den);
    // Results outside int are refused, and the other edit then stays unchanged.
    if (!(r >= INT_MIN && r <= INT_MAX)) return false;
    out = static_cast<int>(r);
    return true;
}

}  // namespace

TfResize::TfResize(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fResize"));
    setWindowTitle(QStringLiteral("调整大小/复制"));
    Label1 = new QLabel(QStringLiteral("宽(象素)"), this);
    Label2 = new QLabel(QStringLiteral("高(象数)"), this);
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(QStringLiteral("0"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    CheckBox1 = new QCheckBox(QStringLiteral("外观率"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    Label3 = new QLabel(QStringLiteral("过滤"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Combo index i is the TResampleFilter with value i, so an index can be cast back to a filter.
    for (int i = 0; i < vtl::kResampleFilterCount; ++i)
        ComboBox1->addItem(QString::fromLatin1(vtl::resampleFilterName(static_cast<vtl::TResampleFilter>(i))));
    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(CheckBox1, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(ComboBox1, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
}

int TfResize::number(const QLineEdit* e) {
    bool ok = false;
    // Text that is not a whole number, including empty text, counts as 0.
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TfResize::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TfResize::FormActivate() {
    // changing_ is raised so that filling both edits does not rescale one from the other.
    changing_ = true;
    Edit1->setText(QString::number(storedWidth));
    Edit2->setText(QString::number(storedHeight));
    // rfNone serves as a combo index because the combo was filled in enum order.
    ComboBox1->setCurrentIndex(vtl::rfNone);
    changing_ = false;
    Edit1->setFocus();
}

void TfResize::Edit1Change() {
    // Edit1 holds the width, so the new height is width x storedHeight / storedWidth; nothing
    // changes when storedWidth is 0.
    if (!CheckBox1->isChecked() || changing_) return;
    int h = 0;
    if (!scaled(number(Edit1), storedHeight, storedWidth, h)) return;
    changing_ = true;
    Edit2->setText(QString::number(h));
    changing_ = false;
}

void TfResize::Edit2Change() {
    if (!CheckBox1->isChecked() || changing_) return;
    int w = 0;
    // The width follows the typed height as height x storedWidth / storedHeight; nothing changes
    // when storedHeight is 0.
    if (!scaled(number(Edit2), storedWidth, storedHeight, w)) return;
    changing_ = true;
    Edit1->setText(QString::number(w));
    changing_ = false;
}

}  // namespace vtl
