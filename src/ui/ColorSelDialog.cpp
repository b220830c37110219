/*
 * A colour picker that keeps an HSV colour box, six numeric edits (R, G, B and H, S, V) and a
 * preview panel in step. Typing into an edit sets the box from the typed numbers. refreshFromBox
 * then writes the box's colour back into every edit and the panel, and the updating_ flag stops
 * those writes from counting as typing. The edits are written through their up-down controls. An
 * edit that already shows the right number is skipped, so a typist's cursor does not move.
 */
#include "ui/ColorSelDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "ui/HSVBox.h"
#include "ui/RotateDialog.h"

namespace vtl {

namespace {

// An edit's number, 0 for text that is no number. A number too long for int
// is taken as the largest (smallest) one, so the box clamps it to its limit.
int editNumber(const QLineEdit* e) {
    const QString text = e->text().trimmed();
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    // A number that fits long long but not int is clamped: '3000000000' gives INT_MAX.
    if (ok) return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    // Digits too many for long long fail toLongLong but match here: a 25-digit text gives INT_MAX,
    // or INT_MIN with a leading minus, while 'abc' gives 0.
    if (digits.match(text).hasMatch()) return text.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    return 0;
}

// Through the up-down, which writes its edit; an edit that already says it is
// left alone so that the cursor of someone typing there stays put.
void put(TUpDown* upDown, const QLineEdit* edit, int v) {
    // Compares with the decimal form, so an edit saying '007' differs from '7' and is rewritten.
    if (edit->text() != QString::number(v)) upDown->setPosition(v);
}

}  // namespace

TfColorSel::TfColorSel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fColorSel"));
    setWindowTitle(QStringLiteral("选择颜色"));

    HSVBox1 = new THSVBox(this);
    HSVBox1->setObjectName(QStringLiteral("HSVBox1"));
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setAutoFillBackground(true);
    Panel2->setMinimumSize(48, 40);
    Panel2->setAccessibleName(QStringLiteral("所选颜色"));

    struct Row {
        // References to the member pointers, so makeGroup sets Label1, Edit1, UpDown1 and the rest
        // directly.
        QLabel*& label;
        QLineEdit*& edit;
        TUpDown*& upDown;
        const char* caption;
        int max;
    };
    const auto makeGroup = [this](const QString& title, std::initializer_list<Row> rows, int firstIndex) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        int i = firstIndex, r = 0;
        for (const Row& row : rows) {
            row.label = new QLabel(QString::fromLatin1(row.caption), group);
            row.edit = new QLineEdit(QStringLiteral("0"), group);
            // firstIndex numbers the widgets across both groups: RGB gives Edit1 to Edit3, HSV
            // gives Edit4 to Edit6.
            row.edit->setObjectName(QStringLiteral("Edit%1").arg(i));
            row.edit->setAccessibleName(QString::fromLatin1(row.caption));
            row.edit->setMaximumWidth(56);
            row.label->setBuddy(row.edit);
            // Every up-down starts at 0; the upper limit is 255 for R, G and B, 359 for H, and 99
            // for S and V.
            row.upDown = new TUpDown(row.edit, 0, row.max, group);
            row.upDown->setObjectName(QStringLiteral("UpDown%1").arg(i));
            grid->addWidget(row.label, r, 0);
            grid->addWidget(row.edit, r, 1);
            grid->addWidget(row.upDown, r, 2);
            ++i;
            ++r;
        }
        return group;
    };
    GroupBox1 = makeGroup(QStringLiteral(" RGB "),
                          {{Label1, Edit1, UpDown1, "R", 255}, {Label2, Edit2, UpDown2, "G", 255},
                           {Label3, Edit3, UpDown3, "B", 255}},
                          1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox2 = makeGroup(QStringLiteral(" HSV "),
                          {{Label4, Edit4, UpDown4, "H", 359}, {Label5, Edit5, UpDown5, "S", 99},
                           {Label6, Edit6, UpDown6, "V", 99}},
                          4);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));

    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(HSVBox1, 1);
    left->addWidget(Panel2);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(GroupBox2);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(right);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HSVBox1, &THSVBox::changed, this, &TfColorSel::refreshFromBox);
    // A change to any of R, G or B reads all three, and a change to S or V sets both, so one
    // handler serves each set.
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) connect(e, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit4, &QLineEdit::textChanged, this, [this] { Edit4Change(); });
    for (QLineEdit* e : {Edit5, Edit6}) connect(e, &QLineEdit::textChanged, this, [this] { Edit5Change(); });
    refreshFromBox();
}

void TfColorSel::refreshFromBox() {
    // setPosition writes the edits, whose textChanged would call the Edit handlers again; the flag
    // makes those return at once.
    updating_ = true;
    put(UpDown1, Edit1, HSVBox1->red());
    put(UpDown2, Edit2, HSVBox1->green());
    put(UpDown3, Edit3, HSVBox1->blue());
    put(UpDown4, Edit4, HSVBox1->hue());
    put(UpDown5, Edit5, HSVBox1->saturation());
    put(UpDown6, Edit6, HSVBox1->value());
    updating_ = false;
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, QColor(HSVBox1->red(), HSVBox1->green(), HSVBox1->blue()));
    Panel2->setPalette(pal);
    Panel2->setAccessibleDescription(
        QStringLiteral("红 %1, 绿 %2, 蓝 %3").arg(HSVBox1->red()).arg(HSVBox1->green()).arg(HSVBox1->blue()));
}

void TfColorSel::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on its screen each time it is shown, then synced with the box.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    refreshFromBox();  // FormActivate
}

void TfColorSel::Edit1Change() {
    if (updating_) return;
    // All three edits are read, so a half-typed or empty edit counts as 0 for its channel.
    HSVBox1->setRGB(editNumber(Edit1), editNumber(Edit2), editNumber(Edit3));
    refreshFromBox();
}

void TfColorSel::Edit4Change() {
    if (updating_) return;
    HSVBox1->setHue(editNumber(Edit4));
    refreshFromBox();
}

void TfColorSel::Edit5Change() {
    if (updating_) return;
    // Saturation is set before value, both from the edits as they read now.
    HSVBox1->setSaturation(editNumber(Edit5));
    HSVBox1->setValue(editNumber(Edit6));
    refreshFromBox();
}

}  // namespace vtl
