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
#include "print/PrintSettings.h"

namespace vtl::cli {

class StepTable;

// Exit statuses of the tool.
enum ExitCode { kOk = 0, kUsage = 1, kInput = 2, kOutput = 3 };

// Stops the run with one line on standard error and the given status.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& what) : std::runtime_error(what), code(code) {}
    ExitCode code;
};

// The print settings of `--param print.KEY=VALUE`, for --print-pdf.
struct PrintOptions {
    TPrintSettings settings;
    std::string paper = "letter";
    double dpi = 300;  // the printer that --print-pdf stands for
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
    PrintOptions print;
    // How files are read: the table of the run (set by runOnInput), whose
    // openers also read the second files of --paste, --merge and the like.
    const StepTable* steps = nullptr;
    // Whether a command that reads, changes by operations with a row form and
    // writes may go a row at a time (runAsRows); tests turn it off to compare
    // the routes.
    bool rowsAllowed = true;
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
    // As the first step, makes the picture from the input file itself when
    // this says so for the path; the input is then not opened before it.
    std::function<bool(const std::string& input)> readsInput;
};

// A step of the command line with its argument, checked.
struct StepCall {
    const Step* step = nullptr;
    std::string name;  // as written ("-o" or "--save")
    std::string arg;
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
    // Opens an INPUT that begins with `prefix` ("sane:") instead of a file.
    void addPrefixOpener(const std::string& prefix, InputOpener o) { prefixOpeners_.emplace_back(prefix, std::move(o)); }
    const InputOpener* prefixOpener(const std::string& input) const {
        for (const auto& [prefix, o] : prefixOpeners_)
            if (input.starts_with(prefix)) return &o;
        return nullptr;
    }
    const Step* find(const std::string& name) const;
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
    std::map<std::string, InputOpener> openers_;
    std::vector<std::pair<std::string, InputOpener>> prefixOpeners_;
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
void registerBrowserSteps(StepTable& t);  // --thumbnail
void registerAcquireSteps(StepTable& t);
void registerPrintSteps(StepTable& t);
// One print.KEY=VALUE of --param (KEY without "print."); returns "" or what is wrong.
std::string setPrintParam(PrintOptions& p, const std::string& key, const std::string& value);
// --effect, over every registered page of the effects dialog.
void registerEffectSteps(StepTable& t);

StepTable buildStepTable();
// Checks every step's name and argument in args[first..] before any file is
// touched; throws CliError(kUsage).
std::vector<StepCall> parseSteps(const StepTable& t, const std::vector<std::string>& args, std::size_t first);
// Reads the picture of a second file (--paste FILE, --merge FILE,P) exactly
// as INPUT is read: DICOM by extension or marker, else the image
// input/output. Throws CliError(kInput), its text led by `step`.
TImageBuffer readPictureFile(const Context& c, const std::string& step, const std::string& path);
// Opens INPUT into the context and runs the steps on it; throws CliError.
void runOnInput(Context& ctx, const StepTable& t, const std::string& input, const std::vector<StepCall>& calls);
// Runs the steps a row at a time from INPUT's reader to the writer of the
// last step, -o FILE, when everything between is settings (--param,
// --progress, --jobs, --background) and operations with a row form, and both
// formats have row codecs; returns false, having done nothing, otherwise.
// The file written and the errors are those of the whole-picture route.
bool runAsRows(Context& ctx, const StepTable& t, const std::string& input, const std::vector<StepCall>& calls);
// INPUT must be a regular file; throws CliError(kInput) naming it otherwise.
void requireFile(const std::string& path);
// --jobs N: the number, checked; throws CliError(kUsage).
int parseJobs(const std::string& arg);

// vistranel-cli --batch OUTDIR [--jobs N] INPUT... -- STEP...; args[0] is "--batch".
int runBatch(const StepTable& t, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs the tool; returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vtl::cli
