// The dialogs of Merge and Hidden text.
#include <memory>

#include "ui/HiddenTextForm.h"
#include "ui/MergeDialog.h"
#include "ui/OperationDialogs.h"

namespace vtl {

void registerMergeDialogs() {
    registerOperationDialog("Merge1", [](QWidget* parent, Document&, ParamValues& p) {
        TfMergeDialog* dlg = longLivedDialog<TfMergeDialog>(parent);
        if (dlg->exec() != QDialog::Accepted) return false;
        const std::shared_ptr<Document> partner = dlg->chosenDocument();
        if (!partner) return false;
        // A copy: the partner may be the active document itself.
        p.setPicture("partner", std::make_shared<const TImageBuffer>(partner->image()));
        p.set("percent", dlg->percent());
        return true;
    });
    // The form writes and reads by its own buttons; closing it applies nothing more.
    registerOperationDialog("Hiddentext1", [](QWidget* parent, Document& doc, ParamValues&) {
        TForm1* dlg = longLivedDialog<TForm1>(parent);
        dlg->setDocument(&doc);
        dlg->exec();
        dlg->setDocument(nullptr);
        return false;
    });
}

}  // namespace vtl
