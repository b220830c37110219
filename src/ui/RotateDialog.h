#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TImageView;
namespace vtl {
class TImageProc;
}

// An up-down control attached to an edit: its position is the edit's number
// (clamped to the range); the arrows step it and write the edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent = nullptr);
    int position() const;
    void setPosition(int p);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

private:
    QLineEdit* edit_;
    int min_, max_;
    mutable int last_ = 0;
    QToolButton* up_;
    QToolButton* down_;
};

// The rotation preview dialog: its own view and processor show the picture
// turned by the angle in the edit before the document is touched.
class TfRotate : public QDialog {
    Q_OBJECT
public:
    explicit TfRotate(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TUpDown* UpDown1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TImageView* ImageView1 = nullptr;
    vtl::TImageProc* ImageProc1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Angle as the edit's text says, 0 for text that is not a number.
    double angle() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    void Edit1Change();
    bool resetting_ = false;
};
