// Zoom controls and mouse tools of the main window.
#include <QComboBox>
#include <QSlider>
#include <QToolButton>
#include <cmath>

#include "ChildWin.h"
#include "ImageView.h"
#include "MainForm.h"

void TMainForm::TrackBar1Change() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    d->ImageView1->setZoom(TrackBar1->value() / 10.0);
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setEditText(QString::number(d->ImageView1->zoom(), 'g', 15));
}

void TMainForm::ComboBox1Change() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    const QString text = ComboBox1->currentText();
    if (text == QStringLiteral("Fit")) {
        d->ImageView1->Fit();
        TrackBar1->setValue(static_cast<int>(std::trunc(d->ImageView1->zoom() * 10)));
        return;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Not a number (also while empty) means 10 %.
    const double pos = ok && std::isfinite(number) ? std::trunc(number * 10) : 100.0;
    TrackBar1->setValue(static_cast<int>(std::clamp(pos, -1e9, 1e9)));
    d->ImageView1->setZoom(TrackBar1->value() / 10.0);
}

void TMainForm::SpeedButton5Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    for (QToolButton* b : toolButtons())
        if (b->isChecked()) return;
    // No tool: the outline is hidden, the selection and the modes stay.
    d->ImageView1->selection().outline.visible = false;
    d->ImageView1->refresh();
}

void TMainForm::Zoomproperties1Click() {}
