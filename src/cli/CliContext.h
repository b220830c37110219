#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ImageBuffer.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ImageProc.h"
#include "core/Selection.h"

namespace vtl::cli {

// Exit statuses of the tool.
enum ExitCode { kOk = 0, kUsage = 1, kInput = 2, kOutput = 3 };

// Stops the run with one line on standard error and the given status.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& what) : std::runtime_error(what), code(code) {}
    ExitCode code;
};

// What the steps act on: one picture with the same companions a document's
// view has (selection, processor with its undo store, input/output).
struct Context {
    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::string inputPath;
    TImageBuffer image;
    TSelection selection;
    TImageProc proc;
    TImageIO io;
    std::ostream* out = nullptr;  // where printing steps write
    std::ostream* err = nullptr;  // progress bar
    // Anything a later step needs from an earlier one (the DICOM listing, ...).
    std::map<std::string, std::string> notes;

    // Clears the selection when the picture's size changed, as the view does.
    void afterOperation(std::int32_t oldWidth, std::int32_t oldHeight);
};

struct Step {
    std::vector<std::string> names;  // "-o", "--save"
    int argCount = 0;                // 0 or 1
    std::string argHelp;             // "FILE"
    std::string help;
    std::function<void(Context&, const std::string& arg)> run;
};

// Opens INPUT for extensions that do not go through the image input/output
// (".dicom").
using InputOpener = std::function<void(Context&, const std::string& path)>;

class StepTable {
public:
    void add(Step s);
    void addOpener(const std::string& extension, InputOpener o) { openers_[extension] = std::move(o); }
    const InputOpener* opener(const std::string& extension) const {
        auto it = openers_.find(extension);
        return it == openers_.end() ? nullptr : &it->second;
    }
    const Step* find(const std::string& name) const;
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
    std::map<std::string, InputOpener> openers_;
};

// Argument helpers shared by the step files; they throw CliError(kUsage).
std::vector<std::string> splitList(const std::string& s, char sep = ',');
long long parseInteger(const std::string& s, const std::string& what);
double parseNumber(const std::string& s, const std::string& what);
TColor parseColor(const std::string& s, const std::string& what);  // R,G,B

// One registration function per area; main() calls them all.
void registerFileSteps(StepTable& t);
void registerSelectionSteps(StepTable& t);
void registerEditSteps(StepTable& t);
void registerDicomSteps(StepTable& t);

// Runs the tool; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vtl::cli
