// Commands that read a picture, change it by operations that have a row form
// and write it go a row at a time from the reader through the operations to
// the writer: the picture is never held whole, so a large one costs a few
// bands of rows instead of the source and the result side by side.
#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "imagefiles/Codec.h"
#include "imageproc/Operation.h"

#include <map>

namespace vtl::cli {
namespace {

// Steps that only set how the run goes: they touch no picture.
bool isSetting(const StepCall& c) {
    const std::string& n = c.step->names.front();
    return n == "--param" || n == "--progress" || n == "--jobs" || n == "--background";
}

// Where a failure while the rows are written came from: the reader and the
// operation fail as they do on the picture route (status 2, the operation's
// step named), the writer and the disk as saving does (status 3).
struct Failure {
    bool set = false;
    std::string prefix;
};

// Passes rows on, noting the first failure below it.
class Watched final : public RowSource {
public:
    Watched(std::unique_ptr<RowSource> rows, Failure& failure, std::string prefix)
        : RowSource(rows->layout()), rows_(std::move(rows)), failure_(failure), prefix_(std::move(prefix)) {}
    const std::uint8_t* row(std::int32_t y) override {
        try {
            return rows_->row(y);
        } catch (const ImageError&) {
            note();
            throw;
        }
    }
    void readRow(std::int32_t y, std::uint8_t* dst) override {
        try {
            rows_->readRow(y, dst);
        } catch (const ImageError&) {
            note();
            throw;
        }
    }
    bool rowsStay() const override { return rows_->rowsStay(); }

private:
    void note() {
        if (failure_.set) return;
        failure_.set = true;
        failure_.prefix = prefix_;
    }
    std::unique_ptr<RowSource> rows_;
    Failure& failure_;
    std::string prefix_;
};

struct Plan {
    std::map<const StepCall*, const Operation*> ops;
    std::string output;
};

bool makePlan(const Context& ctx, const StepTable& t, const std::string& input, const std::vector<StepCall>& calls,
              Plan& plan) {
    if (!ctx.rowsAllowed || calls.empty()) return false;
    if (t.prefixOpener(input) || t.opener(lowerExtension(input)) || !TImageIO::CanOpenRows(input)) return false;
    const StepCall& last = calls.back();
    if (last.step->names.front() != "-o" || lowerExtension(last.arg) == ".dicom" || !TImageIO::CanSaveRows(last.arg))
        return false;
    plan.output = last.arg;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const StepCall& c = calls[i];
        if (isSetting(c)) continue;
        const Operation* op = operations().findStep(c.step->names.front());
        if (!op || !op->rows || op->kind != OperationKind::ChangesPicture) return false;
        plan.ops[&c] = op;
    }
    return true;
}

}  // namespace

bool runAsRows(Context& ctx, const StepTable& t, const std::string& input, const std::vector<StepCall>& calls) {
    Plan plan;
    if (!makePlan(ctx, t, input, calls, plan)) return false;
    ctx.inputPath = input;
    requireFile(input);

    Failure failure;
    std::unique_ptr<RowSource> rows;
    try {
        rows = std::make_unique<Watched>(ctx.io.OpenRows(input), failure, "");
    } catch (const ImageError& e) {
        throw CliError(kInput, e.what());
    }
    // The steps in their order: a setting before an operation holds for it
    // (the background it fills with), as on the picture route.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const StepCall& c = calls[i];
        const auto found = plan.ops.find(&c);
        if (found == plan.ops.end()) {
            c.step->run(ctx, c.arg);
            continue;
        }
        const Operation& op = *found->second;
        // An operation does nothing to a picture whose format it does not
        // take, as on a document.
        if (!acceptsFormat(op.formats, rows->format())) continue;
        ParamValues v;
        const std::string err = parseArguments(op, c.arg, v);
        if (!err.empty()) throw CliError(kUsage, err);
        const std::string prefix = c.name + ": ";
        try {
            rows = std::make_unique<Watched>(op.rows(std::move(rows), v, ctx.doc.background), failure, prefix);
        } catch (const ImageError& e) {
            throw CliError(kInput, (failure.set ? failure.prefix : prefix) + e.what());
        }
    }
    ctx.io.params = ctx.doc.saveParams;
    try {
        if (!ctx.io.SaveRowsToFile(plan.output, *rows))
            throw CliError(kOutput, plan.output + ": no writer for the extension '" + lowerExtension(plan.output) + "'");
    } catch (const ImageError& e) {
        if (failure.set) throw CliError(kInput, failure.prefix + e.what());
        throw CliError(kOutput, e.what());
    }
    if (ctx.doc.progress) ctx.doc.progress(0);  // the bar ends as an operation's does
    return true;
}

}  // namespace vtl::cli
