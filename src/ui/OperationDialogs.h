#pragma once
#include <functional>
#include <string>

#include "core/Document.h"
#include "imageproc/Operation.h"

#include <QWidget>

namespace vtl {

// Asks the user for an operation's parameters, starting from `params` (the
// defaults and the menu command's preset); false when cancelled.
using OperationDialog = std::function<bool(QWidget* parent, Document& doc, ParamValues& params)>;

// The long-lived dialogs are children of the main window, made at start-up
// (or on first use) and reused between uses.
template <typename Dialog>
Dialog* longLivedDialog(QWidget* parent) {
    Dialog* dlg = parent ? parent->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!dlg) dlg = new Dialog(parent);
    return dlg;
}

// Dialogs are registered by operation id; an operation without one runs with
// its defaults and preset.
void registerOperationDialog(const std::string& id, OperationDialog dialog);
const OperationDialog* operationDialog(const std::string& id);

// The dialogs of the edit and geometry operations.
void registerGeometryDialogs();
// The dialogs of the colour conversions and the background colour.
void registerColorDialogs();
// The dialogs of Merge and Hidden text.
void registerMergeDialogs();
// The histogram dialog.
void registerAnalysisDialogs();
// The effects and colour-adjust dialog.
void registerEffectDialogs();

// Shows an operation's effect on a preview document: each call starts again
// from the picture the preview had when it began, kept as its undo state.
class OperationPreview {
public:
    OperationPreview(Document& preview, const Operation& op) : doc_(preview), op_(op) {}
    void begin();
    void show(const ParamValues& params);

private:
    Document& doc_;
    const Operation& op_;
};

}  // namespace vtl
