#pragma once
#include <QDialog>

#include "imageproc/Resample.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vtl {

// The zoom-properties dialog: the view's display filter and whether it waits
// until zooming and scrolling pause. Lives for the whole run; the check box
// keeps its state from one use to the next.
class TfZProp : public QDialog {
    Q_OBJECT
public:
    explicit TfZProp(QWidget* parent = nullptr);
    ~TfZProp() override;

    QComboBox* ComboBox1 = nullptr;  // the twelve filters, item i is filter i
    QCheckBox* CheckBox1 = nullptr;  // delay filtering
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    vtl::TResampleFilter filter() const;
    void setFilter(vtl::TResampleFilter f);
    bool delayed() const;
};

// The application's one instance, created hidden at start-up: the first
// TfZProp made registers itself here and unregisters when destroyed.
extern TfZProp* fZProp;

}  // namespace vtl
