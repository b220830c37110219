#pragma once
#include <QWidget>
#include <array>

class QLineEdit;
class QSlider;
class QToolButton;

namespace vtl {

// A number box: an edit whose text is read as a whole number, with optional
// spin buttons stepping it within a range. Text that is not a number reads as
// the box's fallback value (0, or 1 for a divisor).
class TNumberBox : public QWidget {
    Q_OBJECT
public:
    // step 0: no spin buttons. `clampRead`: the value read is kept within the
    // range too (the spin range is the parameter's range).
    TNumberBox(int minimum, int maximum, int step, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    void setFallback(int v) { fallback_ = v; }
    void setClampRead(bool on) { clampRead_ = on; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }

    int value() const;
    // Writes the number as the box's text.
    void setValue(int v);
    void setAccessibleName(const QString& name);

signals:
    void changed();

private:
    void spin(int direction);

    QLineEdit* edit_;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int min_, max_, step_;
    int fallback_ = 0;
    bool clampRead_ = true;
};

// A slider with its number box: moving the slider writes the box; a number
// typed in the box moves the slider, and one beyond the slider's range is
// clamped and written back into the box.
class TSliderBox : public QObject {
    Q_OBJECT
public:
    TSliderBox(QSlider* slider, TNumberBox* box);
    int value() const;
    void setValue(int v);

signals:
    void changed();

private:
    QSlider* slider_;
    TNumberBox* box_;
    bool writing_ = false;
};

// The equalization page's ruler over 0..255 with two grips, low and high, for
// each of the three channels (red, green, blue). The grips set the chosen
// channels; the ruler shows the first of them. A grip pushed past the other
// takes it along. Mouse: press and drag the nearer grip. Keys: Home and End
// choose the low or the high grip, the arrows move it (Page Up/Down by 16).
class TEqualizeRuler : public QWidget {
    Q_OBJECT
public:
    explicit TEqualizeRuler(QWidget* parent = nullptr);

    int low(int channel) const { return low_[static_cast<std::size_t>(channel)]; }
    int high(int channel) const { return high_[static_cast<std::size_t>(channel)]; }
    // Bit c for channel c (0 red, 1 green, 2 blue).
    void setChannels(unsigned mask);
    unsigned channels() const { return mask_; }
    // Moves a grip of the chosen channels, the other one along if needed.
    void setLow(int v);
    void setHigh(int v);
    void reset();  // 0 and 255 everywhere
    int shownChannel() const;
    bool highGripActive() const { return highActive_; }

    QSize sizeHint() const override { return {256 + 2 * kMargin, 30}; }
    QSize minimumSizeHint() const override { return {128, 30}; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static constexpr int kMargin = 24;  // room for the end labels
    int valueAt(int x) const;
    int xOf(int v) const;
    void described();

    std::array<int, 3> low_{0, 0, 0};
    std::array<int, 3> high_{255, 255, 255};
    unsigned mask_ = 7;
    bool highActive_ = false;
};

}  // namespace vtl
