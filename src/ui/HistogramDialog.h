#pragma once
#include <QDialog>

#include "core/Document.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vtl {
class THistogramBox;

// The histogram dialog: the display, its channel and style, and the chosen
// channel's statistics. Lives for the whole run and keeps its choices between uses.
class TfHistogram : public QDialog {
    Q_OBJECT
public:
    explicit TfHistogram(QWidget* parent = nullptr);

    THistogramBox* HistogramBox1 = nullptr;
    QLabel* Label1 = nullptr;  // "通道:"
    QComboBox* ComboBox1 = nullptr;  // the channel: "RGB (Gray)", "Red", "Green", "Blue"
    QLabel* Label2 = nullptr;  // "类型:"
    QComboBox* ComboBox2 = nullptr;  // the style: "Bars", "Lines"
    QLabel* StatsLabel = nullptr;  // count, mean, standard deviation, minimum, maximum, mode of the channel
    QPushButton* CopyButton = nullptr;  // copies the channel's 256 counts
    QPushButton* Button1 = nullptr;  // "&C关闭"

    // Binds the display to the document, counts its picture again, shows the
    // dialog modally and unbinds.
    void showFor(const Document& doc);
    // Counts again (after binding) and refreshes the statistics.
    void recount();

    // The chosen channel's 256 counts, tab-separated, ending in a line break.
    QString countsText() const;
    QString statisticsText() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ComboBox1Change();
    void ComboBox2Change();
    void copyCounts();
};

}  // namespace vtl
