// The picture operations' commands. Each runs through the operation registry:
// the menu action's objectName names the operation, a registered dialog asks
// for its parameters, and the runner applies it (long ones off this thread).
#include <QMdiArea>
#include <QPointer>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "imageproc/Operation.h"
#include "ui/MergeDialog.h"
#include "ui/OperationDialogs.h"
#include "ui/OperationRunner.h"
#include "view/ImageView.h"

namespace vtl {

void TMainForm::connectOperations() {
    vtl::registerGeometryDialogs();
    vtl::registerAnalysisDialogs();
    vtl::registerMergeDialogs();
    vtl::registerEffectDialogs();
    vtl::setOpenDocumentsProvider([this] {
        vtl::OpenDocumentList list;
        for (TMDIChild* d : documents()) list.emplace_back(d->name(), d->ImageView1->sharedDocument());
        return list;
    });
    connectColorCommands();
    for (const auto& op : vtl::operations().all()) {
        std::vector<std::string> actions;
        for (const auto& b : op->commands) actions.push_back(b.action);
        if (op->commands.empty()) actions.push_back(op->id);
        for (const auto& name : actions) {
            QAction* a = findChild<QAction*>(QString::fromStdString(name));
            if (!a) continue;
            connect(a, &QAction::triggered, this, [this, name] { runGuarded([this, &name] { runCommand(QString::fromStdString(name)); }); });
        }
    }
    connect(&vtl::operationRunner(), &vtl::OperationRunner::failed, this,
            [this](const QString& message) { app::showError(this, message); });
}

void TMainForm::runCommand(const QString& action) {
    TMDIChild* d = activeDocument();
    if (!d) return;
    const vtl::CommandBinding* binding = nullptr;
    const vtl::Operation* op = vtl::operations().findCommand(action.toStdString(), &binding);
    if (!op) return;
    std::shared_ptr<vtl::Document> doc = d->ImageView1->sharedDocument();
    if (doc->busy()) return;  // its commands wait for the running one
    vtl::ParamValues params = vtl::defaultParams(*op, binding);
    if (const vtl::OperationDialog* ask = vtl::operationDialog(op->id)) {
        const bool ok = (*ask)(this, *doc, params);
        if (!ok || !activeDocument()) {
            if (op->policy & vtl::kResetsProgress) setProgress(0);
            return;
        }
    }
    QPointer<TMDIChild> from(d);
    vtl::operationRunner().start(doc, *op, params,
                                 [this, from, op](vtl::ApplyResult& r) { operationDone(from, *op, r); });
}

void TMainForm::operationDone(TMDIChild* from, const vtl::Operation& op, vtl::ApplyResult& r) {
    if (!from) return;
    TImageView* source = from->ImageView1;
    // A document command may change what the view paints without touching a pixel (Background).
    if (op.kind == vtl::OperationKind::DocumentCommand && r.changed) source->refresh();
    if (op.id == "Calccolornumber1" && !r.report.empty())
        app::showMessage(this, QStringLiteral("The active images has ") + QString::fromStdString(r.report).trimmed() +
                                   QStringLiteral(" colors."));
    if (op.kind != vtl::OperationKind::MakesDocuments) return;
    if (r.outputs.empty()) {
        // An outline still being drawn was dropped; the view takes the cleared
        // selection back in step with its tools.
        source->deselect();
        return;
    }
    for (std::size_t i = 0; i < r.outputs.size(); ++i) {
        // New pictures are documents of their own, not entered in the document list.
        // Named outputs (the channel splits) are captioned with the source window's internal name followed by
        // their name, and open unmodified.
        const bool named = i < r.outputNames.size();
        const QString name = named ? from->objectName() + QString::fromStdString(r.outputNames[i])
                                   : QString::number(documents().size() + 1) + QStringLiteral(".jpg");
        TMDIChild* doc = makeDocumentWindow(name, false);
        TImageView* to = doc->ImageView1;
        to->image() = std::move(r.outputs[i]);
        to->setBackground(source->background());
        to->imageReplaced();  // refreshes and marks the new document modified
        if (named) doc->Modified = false;
        if (op.id == "GetRGBchannels1" && i == 0) to->setZoom(100);
    }
    source->refresh();
}

void TMainForm::Undo1Click() { runCommand(QStringLiteral("Undo1")); }
void TMainForm::CutItemClick() { runCommand(QStringLiteral("CutItem")); }
void TMainForm::CopyItemClick() { runCommand(QStringLiteral("CopyItem")); }
void TMainForm::PasteItemClick() { runCommand(QStringLiteral("PasteItem")); }
void TMainForm::PastetoRect1Click() { runCommand(QStringLiteral("PastetoRect1")); }
void TMainForm::Crop1Click() { runCommand(QStringLiteral("Crop1")); }
void TMainForm::Clear1Click() { runCommand(QStringLiteral("Clear1")); }
void TMainForm::Rotate1Click() { runCommand(QStringLiteral("Rotate1")); }
void TMainForm::Verticalflip1Click() { runCommand(QStringLiteral("Verticalflip1")); }
void TMainForm::Horizontalflip1Click() { runCommand(QStringLiteral("Horizontalflip1")); }
void TMainForm::Resize1Click() { runCommand(QStringLiteral("Resize1")); }
void TMainForm::Resample1Click() { runCommand(QStringLiteral("Resample1")); }
void TMainForm::Effects1Click() { runCommand(QStringLiteral("Effects1")); }
void TMainForm::ColorAdjust1Click() { runCommand(QStringLiteral("ColorAdjust1")); }

void TMainForm::Unselect1Click() {
    if (TMDIChild* d = activeDocument()) d->ImageView1->deselect();
}

}  // namespace vtl
