#pragma once
#include <QWidget>

class QLabel;

namespace vtl {

// The splash screen shown while the program starts.
class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);

    QLabel* ImgLogo = nullptr;
    QLabel* LblState = nullptr;
    QLabel* Label2 = nullptr;  // the version line
    QLabel* Label3 = nullptr;  // "Ombrel 医学影像系列"
    QLabel* Label4 = nullptr;  // "通用版"

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace vtl
