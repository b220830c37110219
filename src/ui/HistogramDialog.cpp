/*
 * Builds the histogram dialog around one THistogramBox and keeps a statistics line and a clipboard
 * copy in step with its chosen channel. showFor binds the display to a document only for the
 * length of the modal exec, counting again before the dialog appears. The channel combo maps its
 * item index to a kind flag, and the style combo maps its index to bars or lines. The statistics
 * and the copied counts both read the single array that chosenCounts picks for the current kind.
 */
#include "ui/HistogramDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/HistogramBox.h"

namespace vtl {
namespace {

// The kinds of ComboBox1's items, in their order.
constexpr unsigned kKindOfItem[] = {THistogramBox::hkGray, THistogramBox::hkRed, THistogramBox::hkGreen,
                                    THistogramBox::hkBlue};

}  // namespace

TfHistogram::TfHistogram(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fHistogram"));
    setWindowTitle(QStringLiteral("直方图"));

    HistogramBox1 = new THistogramBox(this);
    HistogramBox1->setObjectName(QStringLiteral("HistogramBox1"));
    // The display fills its own background from the Window role, so this grey shows around the
    // graph.
    QPalette pal = HistogramBox1->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));  // silver
    HistogramBox1->setPalette(pal);

    Label1 = new QLabel(QStringLiteral("通道:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("RGB (Gray)"), QStringLiteral("Red"), QStringLiteral("Green"),
                         QStringLiteral("Blue")});
    ComboBox1->setAccessibleName(QStringLiteral("通道"));
    Label1->setBuddy(ComboBox1);
    Label2 = new QLabel(QStringLiteral("类型:"), this);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Bars"), QStringLiteral("Lines")});
    ComboBox2->setAccessibleName(QStringLiteral("类型"));
    Label2->setBuddy(ComboBox2);

    StatsLabel = new QLabel(this);
    StatsLabel->setObjectName(QStringLiteral("StatsLabel"));
    StatsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    StatsLabel->setAccessibleName(QStringLiteral("统计"));
    CopyButton = new QPushButton(QStringLiteral("复制计数"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setAccessibleDescription(QStringLiteral("将所选通道的256个计数以制表符分隔复制到剪贴板"));
    Button1 = new QPushButton(QStringLiteral("&C关闭"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Being the default button, it closes the dialog when Return is pressed.
    Button1->setDefault(true);

    auto* choices = new QHBoxLayout;
    choices->addWidget(Label1);
    choices->addWidget(ComboBox1);
    choices->addSpacing(12);
    choices->addWidget(Label2);
    choices->addWidget(ComboBox2);
    choices->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(HistogramBox1, 1);
    top->addLayout(choices);
    top->addWidget(StatsLabel);
    top->addLayout(buttons);
    resize(420, 340);

    // A new channel changes which counters the statistics use, so that slot also renews
    // StatsLabel; the style slot only repaints the display.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { copyCounts(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Counts once at construction with no document bound, so the display and the label start from
    // an empty histogram.
    recount();
}

void TfHistogram::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the dialog on its screen's available area every time it is shown.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TfHistogram::showFor(const Document& doc) {
    HistogramBox1->bind(&doc);
    recount();
    exec();
    // After exec the display holds no pointer to a document that may later close; its last counts
    // are kept.
    HistogramBox1->bind(nullptr);
}

void TfHistogram::recount() {
    HistogramBox1->Update();
    StatsLabel->setText(statisticsText());
}

void TfHistogram::ComboBox1Change() {
    const int i = ComboBox1->currentIndex();
    // An index outside 0..3, such as -1 from an emptied combo, falls back to gray.
    HistogramBox1->setKind(kKindOfItem[i >= 0 && i < 4 ? i : 0]);
    StatsLabel->setText(statisticsText());
}

void TfHistogram::ComboBox2Change() {
    // Index 0 is Bars; any other index, -1 included, gives Lines.
    HistogramBox1->setStyle(ComboBox2->currentIndex() == 0 ? THistogramBox::hsBars : THistogramBox::hsLines);
}

namespace {

// Only a single red, green or blue flag picks that channel; gray, or any combination of flags,
// falls to the gray counters.
const std::array<std::uint32_t, 256>& chosenCounts(const THistogram& h, unsigned kind) {
    switch (kind) {
    case THistogramBox::hkRed: return h.red;
    case THistogramBox::hkGreen: return h.green;
    case THistogramBox::hkBlue: return h.blue;
    default: return h.gray;
    }
}

}  // namespace

QString TfHistogram::countsText() const {
    const auto& counts = chosenCounts(HistogramBox1->histogram(), HistogramBox1->kind());
    QStringList cells;
    for (std::uint32_t c : counts) cells << QString::number(c);
    // Gives 256 cells joined by 255 tabs and then one line break, which pastes as a single
    // spreadsheet row.
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

QString TfHistogram::statisticsText() const {
    const HistogramStats s = histogramStats(chosenCounts(HistogramBox1->histogram(), HistogramBox1->kind()));
    // With no pixels counted only the count is shown, leaving out the mean and deviation of an
    // empty set.
    if (!s.count) return QStringLiteral("像素: 0");
    // Mean and standard deviation are shown with two decimals; e.g. a mean of 127.456 shows as
    // 127.46.
    return QStringLiteral("像素: %1  平均值: %2  标准差: %3  最小值: %4  最大值: %5  众数: %6")
        .arg(s.count)
        .arg(s.mean, 0, 'f', 2)
        .arg(s.standardDeviation, 0, 'f', 2)
        .arg(s.minimum)
        .arg(s.maximum)
        .arg(s.mode);
}

void TfHistogram::copyCounts() { QApplication::clipboard()->setText(countsText()); }

}  // namespace vtl
