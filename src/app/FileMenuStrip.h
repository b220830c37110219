#pragma once
#include <QImage>
#include <QMenu>
#include <QRect>

class QPainter;

namespace vtl {

// Paints the File menu's side strip into R: 256 bands from black at the top to
// pure blue at the bottom, with the 30 x 200 picture (black transparent)
// centred at the bottom, left out when the strip is 200 pixels high or less.
void File1PaintBar(QPainter& p, const QRect& r, const QImage& bars);

// The File menu with its 22-pixel side strip at the left edge.
class TSideStripMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int kStripWidth = 22;
    TSideStripMenu(const QString& title, const QImage& bars, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage bars_;
};

}  // namespace vtl
