/*
 * Implements the merge dialog and the hook through which the main window supplies its open
 * documents. Each showing asks the registered provider for the current list. It then fills the
 * list box with file names and keeps a parallel vector of weak pointers, so the selected row's
 * index finds its document. The slider's position is inverted into the percentage that both the
 * caption and percent() report.
 */
#include "ui/MergeDialog.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

namespace vtl {
namespace {

// A function-local static, so the provider exists, empty, before anyone sets it.
std::function<OpenDocumentList()>& provider() {
    static std::function<OpenDocumentList()> p;
    return p;
}

}  // namespace

// Replaces any earlier provider; an empty function makes the list empty on the next showing.
void setOpenDocumentsProvider(std::function<OpenDocumentList()> p) { provider() = std::move(p); }

TfMergeDialog::TfMergeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fMergeDialog"));
    setWindowTitle(QStringLiteral("合并..."));

    GroupBox1 = new QGroupBox(QStringLiteral("源图 "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("源图"));
    auto* list = new QVBoxLayout(GroupBox1);
    list->addWidget(ListBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("合并率 50% "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    TrackBar1 = new QSlider(Qt::Vertical, GroupBox2);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setAccessibleName(QStringLiteral("合并率"));
    TrackBar1->setRange(0, 100);
    // The top end is 0, as the track bar was designed; Qt's vertical sliders grow upwards.
    TrackBar1->setInvertedAppearance(true);
    // Keys and the wheel are inverted as well, so they move the handle the same way it is drawn.
    TrackBar1->setInvertedControls(true);
    // Position 50 is a share of 50%, matching GroupBox2's starting caption.
    TrackBar1->setValue(50);
    TrackBar1->setTickInterval(5);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    auto* track = new QHBoxLayout(GroupBox2);
    track->addWidget(TrackBar1);

    OKBtn = new QPushButton(QStringLiteral("合并"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* middle = new QHBoxLayout;
    middle->addWidget(GroupBox1, 1);
    middle->addWidget(GroupBox2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(middle);
    top->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
}

// Position 0 at the top gives 100; e.g. position 30 gives a 70% share.
int TfMergeDialog::percent() const { return 100 - TrackBar1->value(); }

std::shared_ptr<Document> TfMergeDialog::chosenDocument() const {
    // A current row that is not selected counts as no choice, so a deselected list yields null.
    const int row = ListBox1->currentItem() && ListBox1->currentItem()->isSelected() ? ListBox1->currentRow() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= documents_.size()) return nullptr;
    // lock() yields null when that document has been closed since the list was filled.
    return documents_[static_cast<std::size_t>(row)].lock();
}

void TfMergeDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Refilled on every showing, so the list follows documents opened or closed between uses; the
    // earlier selection is lost.
    fillList();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TfMergeDialog::fillList() {
    ListBox1->clear();
    documents_.clear();
    // Without a provider the list is simply empty.
    for (const auto& [caption, doc] : provider() ? provider()() : OpenDocumentList{}) {
        // Only the file-name part of the caption is listed; e.g. a caption ending in pics/a.bmp
        // lists as a.bmp.
        ListBox1->addItem(QFileInfo(caption).fileName());
        documents_.push_back(doc);
    }
}

void TfMergeDialog::TrackBar1Change() {
    GroupBox2->setTitle(QStringLiteral("合并率") + QString::number(percent()) + QStringLiteral("%"));
}

}  // namespace vtl
