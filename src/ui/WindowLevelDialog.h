#pragma once
#include <QDialog>

#include "core/Document.h"

class QDoubleSpinBox;
class QListWidget;

namespace vtl {

// Window/level with exact values: centre and width in modality units, and a
// list of windows to pick from: the file's own (Window Center / Width) first,
// then the usual CT presets (brain, lung, bone, abdomen, mediastinum).
class TWindowLevelDialog : public QDialog {
    Q_OBJECT
public:
    TWindowLevelDialog(const StoredSamples& samples, double center, double width, QWidget* parent = nullptr);

    double center() const;
    double width() const;
    void setWindow(double center, double width);
    // The entries of the list, in order: "File: ...", then the presets.
    QStringList choices() const;
    // Picks entry `row` of the list (as a click does).
    void choose(int row);

private:
    struct Entry {
        double center, width;
    };
    QDoubleSpinBox* center_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QListWidget* list_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace vtl
