// The steps of the picture operations, made from the operation registry.
#include "cli/CliContext.h"

#include <memory>

#include "core/ImageError.h"
#include "imageproc/Apply.h"
#include "imageproc/ClipboardDib.h"
#include "imageproc/Operation.h"

namespace vtl::cli {
namespace {

// The channel splits write their pictures as BASE-Red.EXT and so on, with the
// document's save parameters, instead of replacing the picture.
void saveOutputs(Context& c, const Operation& op, const std::string& base, ApplyResult& r) {
    const std::size_t slash = base.find_last_of('/');
    const std::size_t dot = base.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? base.substr(0, dot) : base;
    const std::string ext = hasExt ? base.substr(dot) : std::string();
    if (lowerExtension(base) == ".dicom") throw CliError(kOutput, "本版不支持DICOM的保存.请用其他格式保存.");
    c.io.params = c.doc.saveParams;
    for (std::size_t i = 0; i < r.outputs.size(); ++i) {
        if (r.outputs[i].empty()) continue;  // a black-and-white picture has no channels to write
        std::string name = i < r.outputNames.size() ? r.outputNames[i] : std::to_string(i + 1);
        if (!name.empty() && name.front() == ' ') name.erase(0, 1);
        const std::string path = stem + "-" + name + ext;
        try {
            if (!c.io.SaveToFile(path, r.outputs[i]))
                throw CliError(kOutput, op.step + ": " + path + ": no writer for the extension '" + ext + "'");
        } catch (const ImageError& e) {
            throw CliError(kOutput, op.step + ": " + e.what());
        }
    }
}

ParamValues parsedArguments(const Operation& op, const std::string& arg) {
    ParamValues v;
    const std::string err = parseArguments(op, arg, v);
    if (!err.empty()) throw CliError(kUsage, err);
    return v;
}

// A file named for the clipboard goes onto an in-memory clipboard; without
// one, clipboard operations run as if the clipboard could not be opened.
void putFileOnClipboard(Context& c, const Operation& op, const std::string& path, TMemoryClipboard& clip) {
    clip.setDib(writeClipboardDib(readPictureFile(c, op.step, path)));
}

// A picture parameter given as a file: the file's picture.
std::shared_ptr<const TImageBuffer> loadPicture(Context& c, const Operation& op, const std::string& path) {
    return std::make_shared<TImageBuffer>(readPictureFile(c, op.step, path));
}

void runStep(Context& c, const Operation& op, const std::string& arg) {
    ParamValues v = parsedArguments(op, arg);
    TMemoryClipboard clip;
    TClipboard* clipboard = nullptr;
    for (const auto& p : op.params)
        if (p.type == ParamType::ClipboardPicture) {
            putFileOnClipboard(c, op, v.text(p.key), clip);
            clipboard = &clip;
        } else if (p.type == ParamType::Picture) {
            v.setPicture(p.key, loadPicture(c, op, v.text(p.key)));
        }
    ApplyResult r = applyOperation(c.doc, op, v, clipboard);
    if (op.kind == OperationKind::MakesDocuments && op.param("base")) {
        saveOutputs(c, op, v.text("base"), r);
    } else if (op.kind == OperationKind::MakesDocuments && !r.outputs.empty()) {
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
