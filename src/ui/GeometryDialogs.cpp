// The dialogs of Rotate, Resize and Resample.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ui/OperationDialogs.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"

namespace vtl {
namespace {

// Resize and Resample share one dialog; only sizes above 0 are applied.
bool askSize(QWidget* parent, Document& doc, ParamValues& p, const QString& caption, bool withFilter) {
    // Both limits are set from the current picture before the dialog runs.
    TfResize* dlg = longLivedDialog<TfResize>(parent);
    dlg->storedWidth = doc.image().width();
    dlg->storedHeight = doc.image().height();
    dlg->setWindowTitle(caption);
    if (dlg->exec() != QDialog::Accepted) return false;
    const int w = TfResize::number(dlg->Edit1), h = TfResize::number(dlg->Edit2);
    // A width or height of 0 or less ends the command like Cancel, leaving p unchanged.
    if (w <= 0 || h <= 0) return false;
    p.set("width", w);
    p.set("height", h);
    // Only Resample stores the filter, as the combo box's index.
    if (withFilter) p.set("filter", dlg->ComboBox1->currentIndex());
    return true;
}

}  // namespace

void registerGeometryDialogs() {
    registerOperationDialog("Rotate1", [](QWidget* parent, Document& doc, ParamValues& p) {
        TfRotate* dlg = longLivedDialog<TfRotate>(parent);
        // The dialog is given the document before exec.
        dlg->setPicture(doc);
        if (dlg->exec() != QDialog::Accepted) return false;
        p.set("angle", dlg->angle());
        // The check box is stored as 1 or 0.
        p.set("interpolate", dlg->CheckBox1->isChecked() ? 1 : 0);
        return true;
    });
    registerOperationDialog("Resize1", [](QWidget* parent, Document& doc, ParamValues& p) {
        return askSize(parent, doc, p, QStringLiteral("Resize"), false);
    });
    registerOperationDialog("Resample1", [](QWidget* parent, Document& doc, ParamValues& p) {
        return askSize(parent, doc, p, QStringLiteral("Resample"), true);
    });
}

}  // namespace vtl
