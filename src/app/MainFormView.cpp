// Zoom controls and mouse tools of the main window.
#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/ChildWin.h"
#include "view/ImageView.h"
#include "app/MainForm.h"
#include "view/ViewCursors.h"
#include "view/ZoomPropDialog.h"

namespace vtl {

namespace {

// Up to 15 significant digits, no trailing zeros, the locale's decimal separator.
QString zoomText(double zoom) {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(zoom, 'g', 15);
}

// Slider positions are ints; a typed 1e300 must not overflow on the way.
int sliderPosition(double number) {
    return static_cast<int>(std::clamp(std::trunc(number * 10), -1e9, 1e9));
}

}  // namespace

void TMainForm::TrackBar1Change() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    d->ImageView1->setZoom(TrackBar1->value() / 10.0);
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setEditText(zoomText(d->ImageView1->zoom()));
}

void TMainForm::ComboBox1Change() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    const QString text = ComboBox1->currentText();
    if (text == QStringLiteral("Fit")) {
        d->ImageView1->Fit();
        TrackBar1->setValue(sliderPosition(d->ImageView1->zoom()));
        return;
    }
    QLocale l;
    l.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double number = l.toDouble(text, &ok);
    // The C form is accepted too, so "12.5" works under any locale.
    if (!ok) number = QLocale::c().toDouble(text, &ok);
    // Not a number (also while empty) means position 100: 10 %, not 100 %.
    TrackBar1->setValue(ok && std::isfinite(number) ? sliderPosition(number) : 100);
    d->ImageView1->setZoom(TrackBar1->value() / 10.0);
}

void TMainForm::SpeedButton5Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    TImageView* v = d->ImageView1;
    using namespace vtl::view;
    struct Tool {
        QToolButton* button;
        TMouseInteract modes;
        int cursor;
    };
    const Tool tools[] = {
        {SpeedButton5, mi(miSelect), crSelect},
        {SpeedButton8, mi(miSelectPolygon), crSelect},
        {SpeedButton9, mi(miSelectCircle), crSelect},
        {SpeedButton6, mi(miScroll), crHand},
        {SpeedButton7, mi(miZoom) | mi(miScroll), crZoomIn},
        {SpeedButton10, mi(miSelectMagicWand), crSelect},
    };
    for (const Tool& t : tools)
        if (t.button && t.button->isChecked()) {
            v->setMouseInteract(t.modes);
            v->setViewCursor(t.cursor);
            return;
        }
    // No tool: the outline is hidden, the selection and the modes stay.
    v->hideSelection();
    v->refresh();
}

void TMainForm::Zoomproperties1Click() {
    TMDIChild* d = activeDocument();
    if (!d) return;
    if (!fZProp) fZProp = new TfZProp(this);
    TImageView* v = d->ImageView1;
    fZProp->setFilter(v->ZoomFilter());
    fZProp->adjustSize();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        fZProp->move(s->availableGeometry().center() - fZProp->rect().center());
    if (fZProp->exec() != QDialog::Accepted) return;
    v->setZoomFilter(fZProp->filter());
    v->setDelayZoomFilter(fZProp->delayed());
}

}  // namespace vtl
