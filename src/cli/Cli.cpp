#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "core/ThreadPool.h"
#include "imagefiles/LzwSlots.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace vtl::cli {
namespace {

// More threads than this is a typing error, not a machine.
constexpr long long kMaxJobs = 1024;

void registerThreadSteps(StepTable& t) {
    Step s{{"--jobs"}, 1, "N", "threads for the operations of this run (default: every core)",
           [](Context&, const std::string& arg) { setThreadLimit(parseJobs(arg)); }};
    s.check = [](const std::string& arg) { parseJobs(arg); };
    t.add(std::move(s));
}

void usage(const StepTable& t, std::ostream& out) {
    out << "usage: vistranel-cli INPUT [STEP]...\n";
    out << "       vistranel-cli --batch OUTDIR [--jobs N] INPUT... -- STEP...\n";
    out << "INPUT: a picture file, or sane:DEVICE[,KEY=VALUE]... to acquire from a scanner or camera;\n"
           "with --batch also folders (their pictures, sorted by name), each result saved in OUTDIR\n"
           "under the input's name with the extension of -o .EXT\n\nsteps:\n";
    for (const auto& s : t.steps()) {
        std::string names;
        for (const auto& n : s.names) names += (names.empty() ? "" : ", ") + n;
        if (s.argCount) names += " " + s.argHelp;
        out << "  " << names << "\n      " << s.help << "\n";
    }
}

// The one routing of a file to its reader, for INPUT and second files alike:
// an opener by extension (DICOM, and the marker test for names without one),
// else the image input/output.
void decodeFile(Context& ctx, const StepTable& t, const std::string& path) {
    const std::string ext = lowerExtension(path);
    try {
        if (const InputOpener* o = t.opener(ext)) {
            (*o)(ctx, path);
        } else if (!ctx.io.LoadFromFile(path, ctx.image)) {
            throw CliError(kInput, path + ": no reader for the extension '" + ext + "'");
        }
    } catch (const ImageError& e) {
        throw CliError(kInput, e.what());
    }
}

void openInput(Context& ctx, const StepTable& t, const std::string& path, bool decode) {
    ctx.inputPath = path;
    if (const InputOpener* o = t.prefixOpener(path)) {
        (*o)(ctx, path);
        ctx.doc.pictureChanged();
        return;
    }
    requireFile(path);
    if (!decode) return;
    decodeFile(ctx, t, path);
    ctx.doc.pictureChanged();
}

// The process-wide thread limit as it was before the run: --jobs holds for
// one run only.
struct ThreadLimitRestore {
    int saved = threadLimit();
    ~ThreadLimitRestore() { setThreadLimit(saved == hardwareThreads() ? 0 : saved); }
};

}  // namespace

void requireFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw CliError(kInput, path + ": no such file");
}

StepTable buildStepTable() {
    StepTable t;
    registerFileSteps(t);
    registerThreadSteps(t);
    registerSelectionSteps(t);
    registerOperationSteps(t);
    registerEffectSteps(t);
    registerDicomSteps(t);
    registerBrowserSteps(t);
    registerAcquireSteps(t);
    registerPrintSteps(t);
    return t;
}

int parseJobs(const std::string& arg) {
    const long long n = parseInteger(arg, "--jobs");
    if (n < 1 || n > kMaxJobs) throw CliError(kUsage, "--jobs: N must be 1.." + std::to_string(kMaxJobs) + ", got " + arg);
    return static_cast<int>(n);
}

std::vector<StepCall> parseSteps(const StepTable& t, const std::vector<std::string>& args, std::size_t first) {
    std::vector<StepCall> calls;
    for (std::size_t i = first; i < args.size(); ++i) {
        const Step* s = t.find(args[i]);
        if (!s) throw CliError(kUsage, "unknown step '" + args[i] + "'");
        if (s->argCount && i + 1 >= args.size()) throw CliError(kUsage, args[i] + " needs " + s->argHelp);
        StepCall c{s, args[i], s->argCount ? args[i + 1] : std::string()};
        if (s->check) s->check(c.arg);
        calls.push_back(std::move(c));
        i += static_cast<std::size_t>(s->argCount);
    }
    return calls;
}

TImageBuffer readPictureFile(const Context& c, const std::string& step, const std::string& path) {
    const StepTable* t = c.steps;
    if (!t) {
        // A context made by hand (a test running one step) reads with the full table.
        static const StepTable standard = buildStepTable();
        t = &standard;
    }
    try {
        Context side;
        side.inputPath = path;
        side.io = c.io;  // its progress drives the run's bar
        decodeFile(side, *t, path);
        return std::move(side.image);
    } catch (const CliError& e) {
        throw CliError(e.code, step + ": " + e.what());
    }
}

void runOnInput(Context& ctx, const StepTable& t, const std::string& input, const std::vector<StepCall>& calls) {
    ctx.steps = &t;
    if (runAsRows(ctx, t, input, calls)) return;
    // A step that reads the file itself (a thumbnail) spares the full decoding.
    const bool firstReads = !calls.empty() && calls.front().step->readsInput && calls.front().step->readsInput(input);
    openInput(ctx, t, input, !firstReads);
    // Without an Undo step later, nobody would ever read an undo state: a
    // copy of the whole picture per operation saved for nothing.
    ctx.doc.undo().enabled = std::any_of(calls.begin(), calls.end(), [](const StepCall& c) {
        return c.step->names.front() == "--undo";
    });
    for (const StepCall& c : calls) {
        try {
            c.step->run(ctx, c.arg);
        } catch (const ImageError& e) {
            throw CliError(kInput, c.name + ": " + e.what());
        }
    }
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const StepTable table = buildStepTable();
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(table, args.empty() ? err : out);
        return args.empty() ? kUsage : kOk;
    }
    // The coders are filled once, as the main window does on activation.
    installLzwCoders();
    ThreadLimitRestore restore;
    if (args[0] == "--batch") return runBatch(table, args, out, err);
    Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    try {
        // --jobs N may also come before INPUT, as in the batch form.
        std::size_t first = 0;
        if (args[0] == "--jobs") {
            if (args.size() < 3) throw CliError(kUsage, "--jobs needs N and then INPUT");
            setThreadLimit(parseJobs(args[1]));
            first = 2;
        }
        const std::vector<StepCall> calls = parseSteps(table, args, first + 1);
        runOnInput(ctx, table, args[first], calls);
    } catch (const CliError& e) {
        err << "vistranel-cli: " << e.what() << "\n";
        return e.code;
    } catch (const std::bad_alloc&) {
        err << "vistranel-cli: out of memory\n";
        return kInput;
    }
    return kOk;
}

}  // namespace vtl::cli
