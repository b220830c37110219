// The colour commands: the conversions run through the registry with their
// dialogs; Enable transparency is the main window's own checked command.
#include <QAction>

#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "ui/OperationDialogs.h"
#include "view/ImageView.h"

namespace vtl {

void TMainForm::connectColorCommands() {
    vtl::registerColorDialogs();
    connect(EnableTransparency1, &QAction::triggered, this, [this] { run(&TMainForm::EnableTransparency1Click); });
}

void TMainForm::EnableTransparency1Click() {
    // The check belongs to the main window, not to a document: activating
    // another document leaves it as it is, and the next use applies the
    // flipped check to whichever view is active then.
    if (TMDIChild* d = activeDocument()) d->ImageView1->setEnableAlphaChannel(EnableTransparency1->isChecked());
}

}  // namespace vtl
