/*
 * Builds the zoom-properties dialog in code: a combo box that lists every resample filter by
 * index, a delay check box, and OK and Cancel buttons wired to accept and reject. filter() and
 * setFilter() map between the combo index and TResampleFilter, and out-of-range values fall back.
 * The global fZProp points at the first instance still alive.
 */
#include "view/ZoomPropDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vtl {

TfZProp* fZProp = nullptr;

TfZProp::TfZProp(QWidget* parent) : QDialog(parent) {
    // Only the first instance registers itself; later ones leave fZProp as it is.
    if (!fZProp) fZProp = this;
    setObjectName(QStringLiteral("fZProp"));
    setWindowTitle(QStringLiteral("缩变属性"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("缩变过滤选项"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    // Item i is filed as filter i, and filter() and setFilter() rely on that order.
    for (int i = 0; i < vtl::kResampleFilterCount; ++i)
        ComboBox1->addItem(QString::fromLatin1(vtl::resampleFilterName(static_cast<vtl::TResampleFilter>(i))));
    ComboBox1->setCurrentIndex(0);
    label->setBuddy(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("过滤延时"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(CheckBox1, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfZProp::~TfZProp() {
    // Cleared only by the instance that registered, so destroying a later one keeps the pointer.
    if (fZProp == this) fZProp = nullptr;
}

vtl::TResampleFilter TfZProp::filter() const {
    const int i = ComboBox1->currentIndex();
    // currentIndex() is -1 when nothing is selected; that case, like any out-of-range index,
    // yields rfNone.
    return i >= 0 && i < vtl::kResampleFilterCount ? static_cast<vtl::TResampleFilter>(i) : vtl::rfNone;
}

void TfZProp::setFilter(vtl::TResampleFilter f) {
    // An out-of-range filter selects the first item.
    ComboBox1->setCurrentIndex(static_cast<int>(f) >= 0 && static_cast<int>(f) < vtl::kResampleFilterCount ? static_cast<int>(f) : 0);
}

bool TfZProp::delayed() const { return CheckBox1->isChecked(); }

}  // namespace vtl
