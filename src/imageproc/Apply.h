#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Document.h"
#include "imageproc/Operation.h"

namespace vtl {

struct ApplyResult {
    bool ran = false;      // false: the picture's format is not one the operation takes
    bool changed = false;  // the picture changed (undo kept, watchers told)
    std::vector<TImageBuffer> outputs;
    std::vector<std::string> outputNames;
    std::string report;
};

// Runs `op` on the document now, with everything every operation shares: the
// format check, the selection-limited processing, the undo state (kept only
// when the operation succeeded: a failure leaves the picture and the undo
// store as they were), the change notice and the progress reset.
ApplyResult applyOperation(Document& doc, const Operation& op, const ParamValues& params,
                           TClipboard* clipboard = nullptr);

// The same in three pieces, for work off the interface thread: `prepare` and
// `commit` run on the document's thread, `run` on any thread, touching only
// the job's own copies (the document may be painted meanwhile).
class OperationJob {
public:
    // Null when the operation does nothing on this document's picture.
    static std::unique_ptr<OperationJob> prepare(const Document& doc, const Operation& op, ParamValues params);
    // Whether an operation may run this way at all.
    static bool runsOffThread(const Operation& op);

    void run(const ProgressFn& progress);  // never throws; a failure is kept for commit
    // Puts the result into the document; rethrows the run's failure with the
    // document untouched.
    ApplyResult commit(Document& doc);
    const Operation& operation() const { return op_; }

private:
    OperationJob(const Operation& op, ParamValues params) : op_(op), params_(std::move(params)) {}

    const Operation& op_;
    ParamValues params_;
    TImageBuffer work_;
    TSelection selection_;
    TColor background_ = 0;
    bool limited_ = false;  // work_ is the selection's box
    std::int32_t left_ = 0, top_ = 0;
    std::int32_t width_ = 0, height_ = 0;  // the selection's box
    std::exception_ptr failure_;
    bool changed_ = false;
    bool notify_ = true;
    std::string caption_;
    std::vector<TImageBuffer> outputs_;
    std::vector<std::string> outputNames_;
    std::string report_;
};

}  // namespace vtl
