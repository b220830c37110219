/*
 * Draws a histogram of the bound document's picture and keeps the widget's accessible description
 * in step with it. Update clears the counters and fills them from the picture within the
 * selection. The kind flags choose which of the four counter arrays are drawn, each reached
 * through a member pointer in kKinds. largest() gives the shared scale for both the painting and
 * the description. Painting lays out an axis gutter sized to the widest count label, then the
 * graph, then a colour bar with value labels beneath it.
 */
#include "ui/HistogramBox.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vtl {
namespace {

// One drawable channel: its flag in the kind set, its pen colour and a pointer to its counter
// array inside THistogram.
struct KindColor {
    unsigned kind;
    QColor color;
    const std::array<std::uint32_t, 256> THistogram::*counts;
};

// Drawn in this order, gray first so that the channels stay visible over it.
const KindColor kKinds[] = {
    {THistogramBox::hkGray, QColor(64, 64, 64), &THistogram::gray},
    {THistogramBox::hkRed, QColor(255, 0, 0), &THistogram::red},
    {THistogramBox::hkGreen, QColor(0, 160, 0), &THistogram::green},
    {THistogramBox::hkBlue, QColor(0, 0, 255), &THistogram::blue},
};

// The brightest colour of the colour bar: the chosen channels together.
QColor barColor(unsigned kind) {
    // Gray, alone or with channels, runs the bar from black to white; otherwise e.g. red and blue
    // chosen run it to magenta (255, 0, 255).
    if (kind & THistogramBox::hkGray) return Qt::white;
    return QColor(kind & THistogramBox::hkRed ? 255 : 0, kind & THistogramBox::hkGreen ? 255 : 0,
                  kind & THistogramBox::hkBlue ? 255 : 0);
}

}  // namespace

THistogramBox::THistogramBox(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("直方图"));
    setToolTip(QStringLiteral("直方图: 每个亮度值 (0..255) 的像素数"));
    setAutoFillBackground(true);
    // Sets the description before anything is counted, so it first reads with a largest count of
    // 0.
    described();
}

void THistogramBox::Update() {
    // Cleared first, so with no document bound every counter is zero.
    histogram_ = THistogram{};
    if (doc_) ComputeHistogram(doc_->image(), &doc_->selection(), histogram_);
    described();
    update();
}

void THistogramBox::setKind(unsigned k) {
    kind_ = k;
    described();
    update();
}

void THistogramBox::setStyle(Style s) {
    style_ = s;
    described();
    update();
}

std::uint32_t THistogramBox::largest() const {
    std::uint32_t m = 0;
    // Only the chosen kinds count toward the maximum; with no kind chosen, or all counters zero,
    // the result is 0.
    for (const KindColor& k : kKinds)
        if (kind_ & k.kind) m = std::max(m, *std::max_element((histogram_.*k.counts).begin(), (histogram_.*k.counts).end()));
    return m;
}

void THistogramBox::described() {
    QStringList kinds;
    if (kind_ & hkGray) kinds << QStringLiteral("灰度");
    if (kind_ & hkRed) kinds << QStringLiteral("红");
    if (kind_ & hkGreen) kinds << QStringLiteral("绿");
    if (kind_ & hkBlue) kinds << QStringLiteral("蓝");
    const QString text = QStringLiteral("%1, %2, 最大计数 %3")
                             .arg(kinds.join(QLatin1Char('/')),
                                  style_ == hsBars ? QStringLiteral("条形") : QStringLiteral("折线"))
                             .arg(largest());
    // An unchanged text sends no accessibility event, so repeated Updates with the same counts
    // stay quiet.
    if (text == accessibleDescription()) return;
    setAccessibleDescription(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

void THistogramBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = p.fontMetrics();
    const std::uint32_t top = largest();
    const QString topText = QString::number(top), halfText = QString::number(top / 2);
    // The gutter fits the wider of the two axis labels plus 8 pixels; e.g. a top of 12000 and a
    // half of 6000 both need five digits.
    const int left = std::max(fm.horizontalAdvance(topText), fm.horizontalAdvance(halfText)) + 8;
    constexpr int kBar = 8;  // height of the colour bar
    // Below the graph stay the colour bar and one line of labels; bottom is where the graph's
    // lower edge ends.
    const int bottom = height() - fm.height() - kBar - 6;
    // Width and height never fall below 1, so a very small widget still gives a valid rectangle.
    const QRect graph(left, fm.height() / 2 + 2, std::max(1, width() - left - 8), std::max(1, bottom - fm.height() / 2 - 2));

    p.fillRect(graph, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(graph.adjusted(0, 0, -1, -1));
    // Vertical axis: the largest count at the top, its half in the middle.
    p.drawText(QRect(0, graph.top() - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter, topText);
    p.drawText(QRect(0, graph.center().y() - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               halfText);
    // Maps a value 0..255 linearly onto the graph: 0 at its left edge, 255 at its rightmost pixel.
    auto xOf = [&](double v) { return graph.left() + v * (graph.width() - 1) / 255.0; };

    // With every chosen counter zero nothing is plotted, which also keeps the scale below from
    // dividing by zero.
    if (top > 0) {
        // Two pixels are left for the frame, so the largest count stops just under the top border;
        // e.g. a graph 102 high with a top of 500 gives 0.2 pixels per count.
        const double scale = (graph.height() - 2) / static_cast<double>(top);
        const int base = graph.bottom() - 1;
        for (const KindColor& k : kKinds) {
            if (!(kind_ & k.kind)) continue;
            const auto& counts = histogram_.*k.counts;
            p.setPen(k.color);
            if (style_ == hsBars) {
                for (int v = 0; v < 256; ++v) {
                    const std::uint32_t c = counts[static_cast<std::size_t>(v)];
                    if (!c) continue;
                    // Each value's bar fills its share of the width, at least one pixel.
                    const double x = xOf(v), w = std::max(1.0, (graph.width() - 1) / 256.0);
                    // Bars grow upward from base, one pixel above the frame's bottom line.
                    p.fillRect(QRectF(x, base - c * scale, w, c * scale), k.color);
                }
            } else {
                // The line passes through all 256 counts, zeros included, so empty values pull it
                // down to the base.
                QPainterPath path(QPointF(xOf(0), base - counts[0] * scale));
                for (int v = 1; v < 256; ++v) path.lineTo(xOf(v), base - counts[static_cast<std::size_t>(v)] * scale);
                p.drawPath(path);
            }
        }
    }

    // The colour bar under the graph, then the value labels.
    const QRect bar(graph.left(), graph.bottom() + 3, graph.width(), kBar);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, barColor(kind_));
    p.fillRect(bar, g);
    p.setPen(Qt::black);
    for (int v : {0, 64, 128, 192, 255}) {
        const QString t = QString::number(v);
        const int w = fm.horizontalAdvance(t);
        // Each label is centred on its value's position but clamped inside the widget, so 0 and
        // 255 never run off its edges.
        const int x = std::clamp(static_cast<int>(xOf(v)) - w / 2, 0, width() - w);
        p.drawText(x, bar.bottom() + 2 + fm.ascent(), t);
    }
}

}  // namespace vtl
