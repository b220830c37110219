#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtl {

// The size dialog of Resize and Resample: width, height, the aspect lock and
// the resampling filter.
class TfResize : public QDialog {
    Q_OBJECT
public:
    explicit TfResize(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "宽(象素)"
    QLabel* Label2 = nullptr;  // "高(象数)"
    QLineEdit* Edit1 = nullptr;  // width in pixels
    QLineEdit* Edit2 = nullptr;  // height in pixels
    QCheckBox* CheckBox1 = nullptr;  // keep the aspect ratio
    QLabel* Label3 = nullptr;  // "过滤"
    QComboBox* ComboBox1 = nullptr;  // resampling filter (Resample only)
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The document's size when the dialog is opened.
    int storedWidth = 0;
    int storedHeight = 0;

    // The edits' numbers, 0 for text that is not a number.
    static int number(const QLineEdit* e);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    void Edit1Change();
    void Edit2Change();
    bool changing_ = false;  // set while one edit writes the other
};

}  // namespace vtl
