#pragma once
#include <QDialog>
#include <memory>

#include "core/Document.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vtl {

class TImageView;
class OperationPreview;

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

// The rotation preview dialog: its own view shows a reduced copy of the
// picture turned by the angle in the edit before the document is touched.
class TfRotate : public QDialog {
    Q_OBJECT
public:
    explicit TfRotate(QWidget* parent = nullptr);
    ~TfRotate() override;

    // Copies the document's picture, background and resolution into the
    // preview, reduced to the preview's width.
    void setPicture(const vtl::Document& doc);

    QLabel* Label1 = nullptr;  // "角度:"
    QLineEdit* Edit1 = nullptr;  // the angle in degrees
    TUpDown* UpDown1 = nullptr;  // steps the angle, -359..359
    QCheckBox* CheckBox1 = nullptr;  // "反转": interpolate
    TImageView* ImageView1 = nullptr;  // the preview
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The angle the preview shows and OK applies: the edit's whole number of
    // degrees within -359..359, 0 for text that is not a whole number.
    int angle() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    void Edit1Change();
    bool resetting_ = false;
    std::unique_ptr<vtl::OperationPreview> preview_;
};

}  // namespace vtl
