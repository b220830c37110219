#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/ImageBuffer.h"
#include "core/Selection.h"
#include "imagefiles/ImageIO.h"

namespace vtl::cli {

// Exit statuses of the tool.
enum ExitCode { kOk = 0, kUsage = 1, kInput = 2, kOutput = 3 };

// Stops the run with one line on standard error and the given status.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& what) : std::runtime_error(what), code(code) {}
    ExitCode code;
};

// What the steps act on: one document, as a window shows one (picture,
// selection, undo store, save parameters, background), and the input/output.
struct Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::string inputPath;
    Document doc;
    TImageBuffer& image = doc.image();
    TSelection& selection = doc.selection();
    TImageIO io;
    std::ostream* out = nullptr;  // where printing steps write
    std::ostream* err = nullptr;  // progress bar
    // Anything a later step needs from an earlier one (the DICOM listing, ...).
    std::map<std::string, std::string> notes;
};

struct Step {
    Step() = default;
    Step(std::vector<std::string> names, int argCount, std::string argHelp, std::string help,
         std::function<void(Context&, const std::string&)> run)
        : names(std::move(names)), argCount(argCount), argHelp(std::move(argHelp)), help(std::move(help)),
          run(std::move(run)) {}

    std::vector<std::string> names;  // "-o", "--save"
    int argCount = 0;                // 0 or 1
    std::string argHelp;             // "FILE"
    std::string help;
    std::function<void(Context&, const std::string& arg)> run;
    // Checks the argument before any file is touched; throws CliError(kUsage).
    std::function<void(const std::string& arg)> check;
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

// One registration function per area; main() calls them all.
void registerFileSteps(StepTable& t);
void registerSelectionSteps(StepTable& t);
// Every registered picture operation that has a step.
void registerOperationSteps(StepTable& t);
void registerDicomSteps(StepTable& t);
// --effect, over every registered page of the effects dialog.
void registerEffectSteps(StepTable& t);

// Runs the tool; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vtl::cli
