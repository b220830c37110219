/*
 * Builds the window/level dialog: two spin boxes for centre and width, and a list whose rows map
 * one to one onto entries_. The file's windows come first, then the CT presets. Choosing a row
 * copies its pair into the spin boxes, and double-clicking a row also accepts the dialog. The
 * result is held only in the spin boxes, so center() and width() return whatever was last typed or
 * chosen.
 */
#include "ui/WindowLevelDialog.h"

#include "dicom/DicomWindow.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vtl {

TWindowLevelDialog::TWindowLevelDialog(const StoredSamples& s, double center, double width, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("WindowLevelDialog"));
    setWindowTitle(QStringLiteral("Window/Level"));
    // An empty unit gets no suffix. Otherwise a leading space is added, so a unit "HU" shows as
    // "40.0 HU".
    const QString unit = s.unit.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(s.unit);
    center_ = new QDoubleSpinBox(this);
    center_->setObjectName(QStringLiteral("Center"));
    center_->setRange(-1e6, 1e6);
    center_->setDecimals(1);
    center_->setSuffix(unit);
    width_ = new QDoubleSpinBox(this);
    width_->setObjectName(QStringLiteral("Width"));
    // Width starts at 1, so a width of 0 or less that is passed in becomes 1. Centre is limited to
    // ±1e6.
    width_->setRange(1, 2e6);
    width_->setDecimals(1);
    width_->setSuffix(unit);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Windows"));
    for (std::size_t i = 0; i < s.fileWindows.size(); ++i) {
        const auto& w = s.fileWindows[i];
        // An unnamed file window is numbered by its place among the file's windows, starting at 1.
        const QString name = w.name.empty() ? QStringLiteral("window %1").arg(i + 1) : QString::fromStdString(w.name);
        list_->addItem(QStringLiteral("File: %1 (C %2, W %3)").arg(name).arg(w.center).arg(w.width));
        // entries_ grows in the same order as the list rows; choose depends on that to turn a row
        // into a pair.
        entries_.push_back({w.center, w.width});
    }
    for (const WindowPreset& p : ctWindowPresets()) {
        list_->addItem(QStringLiteral("CT %1 (C %2, W %3)").arg(QString::fromLatin1(p.name)).arg(p.center).arg(p.width));
        entries_.push_back({p.center, p.width});
    }
    connect(list_, &QListWidget::currentRowChanged, this, &TWindowLevelDialog::choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Centre:"), center_);
    form->addRow(QStringLiteral("&Width:"), width_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* col = new QVBoxLayout(this);
    col->addLayout(form);
    auto* label = new QLabel(QStringLiteral("&Windows:"), this);
    label->setBuddy(list_);
    col->addWidget(label);
    col->addWidget(list_);
    col->addWidget(buttons);
    // Set last, so the window given by the caller shows even when it matches no list row.
    setWindow(center, width);
}

double TWindowLevelDialog::center() const { return center_->value(); }
double TWindowLevelDialog::width() const { return width_->value(); }

void TWindowLevelDialog::setWindow(double center, double width) {
    center_->setValue(center);
    width_->setValue(width);
}

QStringList TWindowLevelDialog::choices() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

void TWindowLevelDialog::choose(int row) {
    // Row -1, which the list sends when it loses its current item, and any other out-of-range row
    // are ignored.
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    setWindow(entries_[static_cast<std::size_t>(row)].center, entries_[static_cast<std::size_t>(row)].width);
}

}  // namespace vtl
