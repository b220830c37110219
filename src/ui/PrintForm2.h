#pragma once
#include "ui/PrintFormBase.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vtl {

// The print dialog: margins, position, size, gamma and a small preview; OK
// prints one page and closes.
class TfPrintForm2 : public TPrintFormBase {
    Q_OBJECT
public:
    TfPrintForm2(QPrinter* printer, const TImageBuffer& picture, QWidget* parent = nullptr);

    QGroupBox* MarginGroup = nullptr;    // " 边缘 (英寸) "
    QGroupBox* PositionGroup = nullptr;  // " 位置 "
    QGroupBox* SizeGroup = nullptr;      // " 尺寸 "
    QGroupBox* GammaGroup = nullptr;     // " Gamma 校正 "
    QGroupBox* PreviewGroup = nullptr;   // " 预览 "
    QPushButton* OKBtn = nullptr;        // "确定"
    QPushButton* CancelBtn = nullptr;    // "放弃"
    QPushButton* SetupBtn = nullptr;     // "打印设置..."

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    void OKBtnClick();
};

}  // namespace vtl
