#pragma once
#include <QDialog>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vtl {

// The black-and-white dialog: by threshold (typed, or automatic from the
// picture's average colour) or by ordered dithering. Lives for the whole run
// and keeps its state between uses.
class TfConvBW : public QDialog {
    Q_OBJECT
public:
    explicit TfConvBW(QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;  // "颤动": the method
    QRadioButton* RadioButton1 = nullptr;  // "域值": by threshold (item 0)
    QRadioButton* RadioButton2 = nullptr;  // "类次": ordered dithering (item 1)
    QGroupBox* GroupBox1 = nullptr;  // "域值参数": the threshold's controls
    QLabel* Label1 = nullptr;  // "域值"
    QLineEdit* Edit1 = nullptr;  // the threshold 0..255
    QToolButton* SpeedButton1 = nullptr;  // "自动": automatic threshold while down
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    static constexpr int kMaxThreshold = 255;
    static constexpr int kAutomatic = -1;

    // The radio group's selected item: 0 threshold, 1 dithering.
    int itemIndex() const;
    // kAutomatic while "自动" is down, else the edit's number (0 when empty or
    // no number); nothing for a number outside 0..255.
    std::optional<int> threshold() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void RadioGroup1Click();
    void SpeedButton1Click();
};

}  // namespace vtl
