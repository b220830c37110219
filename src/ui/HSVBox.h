#pragma once
#include <QImage>
#include <QWidget>

#include "core/Color.h"

namespace vtl {

// A colour picker holding one colour both as red, green, blue and as integer
// hue, saturation and value. The left field spans hue (across) and saturation
// (up), drawn at full value; the bar at its right spans value for the current
// hue and saturation. The mouse picks in either; the arrow keys step hue and
// saturation, Page Up and Page Down the value (Shift: steps of 10).
class THSVBox : public QWidget {
    Q_OBJECT
public:
    explicit THSVBox(QWidget* parent = nullptr);

    int red() const { return red_; }
    int green() const { return green_; }
    int blue() const { return blue_; }
    int hue() const { return hue_; }
    int saturation() const { return saturation_; }
    int value() const { return value_; }
    // The colour value, 00BBGGRR or a system colour.
    TColor color() const { return color_; }

    // Each clamps to its range, derives the other model and the colour value.
    void setRGB(int r, int g, int b);
    void setHue(int h);
    void setSaturation(int s);
    void setValue(int v);
    // Resolves a system colour for the channels but keeps the value as given,
    // so an untouched system colour comes back unchanged.
    void setColor(TColor c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user picked a colour with the mouse or the keys; setters stay quiet.
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    enum class Drag { Nothing, Field, Bar };
    QRect fieldRect() const;
    QRect barRect() const;
    void pickAt(QPoint p);
    void fromHsv();  // red, green, blue and the colour from hue, saturation, value
    void stored();   // after every change: repaint, accessible text

    int red_ = 0, green_ = 0, blue_ = 0;
    int hue_ = 0, saturation_ = 0, value_ = 0;
    TColor color_ = clBlack;
    Drag drag_ = Drag::Nothing;
    QImage field_;  // the hue/saturation field at full value, remade on resize
};

}  // namespace vtl
