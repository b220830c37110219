// The steps of the picture operations, made from the operation registry.
#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "imageproc/Apply.h"
#include "imageproc/ClipboardDib.h"
#include "imageproc/Operation.h"

namespace vtl::cli {
namespace {

ParamValues parsedArguments(const Operation& op, const std::string& arg) {
    ParamValues v;
    const std::string err = parseArguments(op, arg, v);
    if (!err.empty()) throw CliError(kUsage, err);
    return v;
}

// A file named for the clipboard goes onto an in-memory clipboard; without
// one, clipboard operations run as if the clipboard could not be opened.
void putFileOnClipboard(Context& c, const Operation& op, const std::string& path, TMemoryClipboard& clip) {
    TImageBuffer pic;
    try {
        if (!c.io.LoadFromFile(path, pic))
            throw CliError(kInput, op.step + ": " + path + ": no reader for the extension '" + lowerExtension(path) + "'");
    } catch (const ImageError& e) {
        throw CliError(kInput, op.step + ": " + path + ": " + e.what());
    }
    clip.setDib(writeClipboardDib(pic));
}

void runStep(Context& c, const Operation& op, const std::string& arg) {
    const ParamValues v = parsedArguments(op, arg);
    TMemoryClipboard clip;
    TClipboard* clipboard = nullptr;
    for (const auto& p : op.params)
        if (p.type == ParamType::ClipboardPicture) {
            putFileOnClipboard(c, op, v.text(p.key), clip);
            clipboard = &clip;
        }
    ApplyResult r = applyOperation(c.doc, op, v, clipboard);
    if (op.kind == OperationKind::MakesDocuments && !r.outputs.empty()) {
        // The picture becomes the first new document's, which starts with an empty undo store.
        c.image = std::move(r.outputs.front());
        c.doc.undo().clear();
        c.doc.pictureChanged();
    }
    if (!r.report.empty() && c.out) *c.out << r.report;
}

}  // namespace

void registerOperationSteps(StepTable& t) {
    for (const auto& o : operations().all()) {
        if (o->step.empty()) continue;
        const Operation* op = o.get();
        Step s;
        s.names = {op->step};
        s.argCount = op->params.empty() ? 0 : 1;
        s.argHelp = op->argumentHelp();
        s.help = op->help;
        s.run = [op](Context& c, const std::string& arg) { runStep(c, *op, arg); };
        s.check = [op](const std::string& arg) { parsedArguments(*op, arg); };
        t.add(std::move(s));
    }
}

}  // namespace vtl::cli
