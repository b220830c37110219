#pragma once
#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtl {

class THSVBox;
class TUpDown;

// The colour dialog of Background: the HSV box, the RGB and HSV edits with
// their up-downs kept in step through the box, and a panel showing the colour.
// Lives for the whole run.
class TfColorSel : public QDialog {
    Q_OBJECT
public:
    explicit TfColorSel(QWidget* parent = nullptr);

    THSVBox* HSVBox1 = nullptr;  // holds the colour; the user picks in it
    QFrame* Panel2 = nullptr;  // shows the chosen colour
    QGroupBox* GroupBox1 = nullptr;  // " RGB "
    QLabel* Label1 = nullptr;  // "R"
    QLabel* Label2 = nullptr;  // "G"
    QLabel* Label3 = nullptr;  // "B"
    QLineEdit* Edit1 = nullptr;  // red 0..255
    QLineEdit* Edit2 = nullptr;  // green 0..255
    QLineEdit* Edit3 = nullptr;  // blue 0..255
    TUpDown* UpDown1 = nullptr;  // steps red
    TUpDown* UpDown2 = nullptr;  // steps green
    TUpDown* UpDown3 = nullptr;  // steps blue
    QGroupBox* GroupBox2 = nullptr;  // " HSV "
    QLabel* Label4 = nullptr;  // "H"
    QLabel* Label5 = nullptr;  // "S"
    QLabel* Label6 = nullptr;  // "V"
    QLineEdit* Edit4 = nullptr;  // hue 0..359
    QLineEdit* Edit5 = nullptr;  // saturation 0..99
    QLineEdit* Edit6 = nullptr;  // value 0..99
    TUpDown* UpDown4 = nullptr;  // steps the hue
    TUpDown* UpDown5 = nullptr;  // steps the saturation
    TUpDown* UpDown6 = nullptr;  // steps the value
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Writes the box's colour into every edit and the panel.
    void refreshFromBox();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Edit1Change();  // Edit1..Edit3: the box takes red, green, blue
    void Edit4Change();  // the box takes the hue
    void Edit5Change();  // Edit5, Edit6: the box takes saturation, then value
    // Set while refreshFromBox writes the edits, so that their change
    // handlers do not feed the written values back into the box.
    bool updating_ = false;
};

}  // namespace vtl
