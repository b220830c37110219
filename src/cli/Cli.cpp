#include "cli/CliContext.h"

#include "core/ImageError.h"
#include "imagefiles/LzwSlots.h"

#include <filesystem>
#include <ostream>

namespace vtl::cli {
namespace {

StepTable buildTable() {
    StepTable t;
    registerFileSteps(t);
    registerSelectionSteps(t);
    registerOperationSteps(t);
    registerEffectSteps(t);
    registerDicomSteps(t);
    return t;
}

void usage(const StepTable& t, std::ostream& out) {
    out << "usage: vistranel-cli INPUT [STEP]...\n\nsteps:\n";
    for (const auto& s : t.steps()) {
        std::string names;
        for (const auto& n : s.names) names += (names.empty() ? "" : ", ") + n;
        if (s.argCount) names += " " + s.argHelp;
        out << "  " << names << "\n      " << s.help << "\n";
    }
}

void openInput(Context& ctx, const StepTable& t, const std::string& path) {
    ctx.inputPath = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw CliError(kInput, path + ": no such file");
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
    ctx.doc.pictureChanged();
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const StepTable table = buildTable();
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(table, args.empty() ? err : out);
        return args.empty() ? kUsage : kOk;
    }
    // The coders are filled once, as the main window does on activation.
    installLzwCoders();
    Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    try {
        // Check every step's name and argument count before touching any file.
        for (std::size_t i = 1; i < args.size(); ++i) {
            const Step* s = table.find(args[i]);
            if (!s) throw CliError(kUsage, "unknown step '" + args[i] + "'");
            if (i + static_cast<std::size_t>(s->argCount) >= args.size() && s->argCount)
                throw CliError(kUsage, args[i] + " needs " + s->argHelp);
            if (s->check) s->check(s->argCount ? args[i + 1] : std::string());
            i += static_cast<std::size_t>(s->argCount);
        }
        openInput(ctx, table, args[0]);
        for (std::size_t i = 1; i < args.size(); ++i) {
            const Step* s = table.find(args[i]);
            std::string arg = s->argCount ? args[i + 1] : std::string();
            try {
                s->run(ctx, arg);
            } catch (const ImageError& e) {
                throw CliError(kInput, args[i] + ": " + e.what());
            }
            i += static_cast<std::size_t>(s->argCount);
        }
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
