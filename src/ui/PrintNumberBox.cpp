/*
 * Keeps its number only as the line edit's text: value() parses that text on each call through
 * readPrintNumber with the fallback, and setValue writes rounded text back. Every text change,
 * whether typed or set, emits changed.
 */
#include "ui/PrintNumberBox.h"

#include "print/PrintSettings.h"

#include <QLineEdit>

#include <cmath>

namespace vtl {

TPrintNumberBox::TPrintNumberBox(double value, double step, double fallback, QWidget* parent)
    : QAbstractSpinBox(parent), step_(step), fallback_(fallback) {
    setValue(value);
    // textChanged also fires for text set by the program, so setValue during stepping emits
    // changed too.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit changed(); });
}

double TPrintNumberBox::value() const { return readPrintNumber(text().toStdString(), fallback_); }

void TPrintNumberBox::setValue(double v) {
    // Steps of 0.01 and 0.1 should not show binary noise.
    const double shown = std::round(v * 1e6) / 1e6;
    lineEdit()->setText(QString::number(shown, 'g', 12));
}

void TPrintNumberBox::setText(const QString& text) { lineEdit()->setText(text); }

// Steps clamp at 0: a value of 0.05 stepped down by 0.1 shows 0.
void TPrintNumberBox::stepBy(int steps) { setValue(std::max(0.0, value() + steps * step_)); }

QValidator::State TPrintNumberBox::validate(QString&, int&) const {
    return QValidator::Acceptable;  // any text; what does not read counts as the fallback
}

QAbstractSpinBox::StepEnabled TPrintNumberBox::stepEnabled() const {
    // Down is disabled at 0 or below, which includes unreadable text whose fallback is 0.
    return value() > 0 ? (StepUpEnabled | StepDownEnabled) : StepUpEnabled;
}

}  // namespace vtl
