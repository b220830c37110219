#pragma once
#include <QWidget>

#include "core/Document.h"
#include "imageproc/ComputeHistogram.h"

namespace vtl {

// The histogram display: the counters of the chosen kinds, each in its own
// colour, scaled to the graph's height by the largest of them, as bars or as
// lines. The vertical axis is labelled with the largest count and its half,
// the horizontal one with 0, 64, 128, 192 and 255, and a colour bar runs under
// the graph. It reads the histogram of its bound document on Update().
class THistogramBox : public QWidget {
    Q_OBJECT
public:
    // Kinds, combined as flags.
    enum Kind : unsigned { hkRed = 1, hkGreen = 2, hkBlue = 4, hkGray = 8 };
    enum Style { hsBars = 0, hsLines = 1 };

    explicit THistogramBox(QWidget* parent = nullptr);

    // The document whose picture (and selection's box) the histogram counts;
    // nullptr unbinds. It must outlive the binding.
    void bind(const Document* doc) { doc_ = doc; }
    // Counts the bound document's picture again and repaints.
    void Update();

    unsigned kind() const { return kind_; }
    void setKind(unsigned k);
    Style style() const { return style_; }
    void setStyle(Style s);

    const THistogram& histogram() const { return histogram_; }
    // The largest counter among the chosen kinds.
    std::uint32_t largest() const;

    QSize sizeHint() const override { return {300, 200}; }
    QSize minimumSizeHint() const override { return {160, 110}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void described();  // the accessible description follows what is shown

    const Document* doc_ = nullptr;
    THistogram histogram_;
    unsigned kind_ = hkGray;
    Style style_ = hsBars;
};

}  // namespace vtl
