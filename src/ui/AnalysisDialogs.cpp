// The histogram command's dialog.
#include <QWidget>

#include "ui/HistogramDialog.h"
#include "ui/OperationDialogs.h"

namespace vtl {

void registerAnalysisDialogs() {
    registerOperationDialog("Histogram1", [](QWidget* parent, Document& doc, ParamValues&) {
        // Made at start-up as a child of the main window; here on first use otherwise.
        TfHistogram* dlg = parent ? parent->findChild<TfHistogram*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!dlg) dlg = new TfHistogram(parent);
        dlg->showFor(doc);
        return false;  // the dialog showed everything; nothing is left to run
    });
}

}  // namespace vtl
