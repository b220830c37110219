/*
 * Builds the black-and-white conversion dialog: a choice between threshold and ordered dithering,
 * a threshold group with an edit and an automatic toggle, and OK and Cancel buttons. The two
 * private slots only enable or disable controls and never store values, so after exec the caller
 * reads the outcome through itemIndex and threshold. The dialog is moved to the middle of its
 * screen each time it is shown.
 */
#include "ui/ConvBWDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vtl {

TfConvBW::TfConvBW(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fConvBW"));
    setWindowTitle(QStringLiteral("转化为黑白图"));

    RadioGroup1 = new QGroupBox(QStringLiteral("颤动"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioButton1 = new QRadioButton(QStringLiteral("域值"), RadioGroup1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // Threshold is checked from the start, so itemIndex begins at 0 and the threshold group begins
    // enabled.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("类次"), RadioGroup1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* radios = new QVBoxLayout(RadioGroup1);
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);

    GroupBox1 = new QGroupBox(QStringLiteral("域值参数"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(QStringLiteral("域值"), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("域值"));
    Label1->setBuddy(Edit1);
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("自动"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setAccessibleName(QStringLiteral("自动"));
    auto* params = new QHBoxLayout(GroupBox1);
    params->addWidget(Label1);
    params->addWidget(Edit1);
    params->addWidget(SpeedButton1);

    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    // As the default button, OK is the one Enter presses.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* top = new QVBoxLayout(this);
    top->addWidget(RadioGroup1);
    top->addWidget(GroupBox1);
    top->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Toggled rather than clicked: arrow keys move the choice too.
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { RadioGroup1Click(); });
    // toggled fires both when the button goes down and when it comes up, and SpeedButton1Click
    // reads the checked state itself, so one connection serves both directions.
    connect(SpeedButton1, &QToolButton::toggled, this, [this] { SpeedButton1Click(); });
}

void TfConvBW::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Puts the dialog's centre on the centre of the screen's usable area: for an area of 1920 by
    // 1040 the centre is (959, 519), so a 300 by 200 dialog (centre (149, 99)) moves to (810,
    // 420). Nothing moves when no screen is known.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

int TfConvBW::itemIndex() const { return RadioButton2->isChecked() ? 1 : 0; }

std::optional<int> TfConvBW::threshold() const {
    // The toggle wins over the edit, whose text is then ignored, even if it is not a number.
    if (SpeedButton1->isChecked()) return kAutomatic;
    bool ok = false;
    // Reading as long long keeps a very long digit string such as "99999999999" a number, so the
    // range check turns it into nothing rather than the 0 given for no number; surrounding blanks
    // are dropped first.
    const long long t = Edit1->text().trimmed().toLongLong(&ok);
    if (!ok) return 0;  // empty or no number: every pixel turns white
    // For example "300" or "-5" give nothing, which the caller must tell apart from 0.
    if (t < 0 || t > kMaxThreshold) return std::nullopt;
    return static_cast<int>(t);
}

// Reached only through RadioButton1's toggled signal, which also fires when RadioButton2 takes the
// choice, because the two buttons exclude each other.
void TfConvBW::RadioGroup1Click() { GroupBox1->setEnabled(itemIndex() == 0); }

void TfConvBW::SpeedButton1Click() {
    // The edit and its label are usable only while the toggle is up.
    const bool typed = !SpeedButton1->isChecked();
    Edit1->setEnabled(typed);
    Label1->setEnabled(typed);
}

}  // namespace vtl
