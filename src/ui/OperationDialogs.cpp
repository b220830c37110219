#include "ui/OperationDialogs.h"

#include <map>

#include "imageproc/Apply.h"

namespace vtl {
namespace {

std::map<std::string, OperationDialog>& dialogs() {
    static std::map<std::string, OperationDialog> d;
    return d;
}

}  // namespace

void registerOperationDialog(const std::string& id, OperationDialog dialog) { dialogs()[id] = std::move(dialog); }

const OperationDialog* operationDialog(const std::string& id) {
    auto it = dialogs().find(id);
    return it == dialogs().end() ? nullptr : &it->second;
}

void OperationPreview::begin() {
    doc_.undo().clear();
    doc_.undo().push(doc_.image(), "Preview");
}

void OperationPreview::show(const ParamValues& params) {
    // Back to the untouched picture; the state stays for the next value.
    doc_.undoLast(true);
    applyOperation(doc_, op_, params);
}

}  // namespace vtl
