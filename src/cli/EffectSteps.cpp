// --effect PAGE[,KEY=VALUE]...: one page of the effects dialog, as its OK
// applies it. The pages are looked up when the step runs, so every page the
// registry holds is reachable.
#include "cli/CliContext.h"

#include "imageproc/Apply.h"
#include "imageproc/Operation.h"

namespace vtl::cli {
namespace {

struct EffectArgs {
    const Operation* op = nullptr;
    ParamValues values;
};

EffectArgs parseEffect(const std::string& arg) {
    const std::size_t comma = arg.find(',');
    const std::string page = arg.substr(0, comma);
    EffectArgs e;
    e.op = page.empty() ? nullptr : operations().find("Effect." + page);
    if (!e.op) {
        std::string pages;
        for (const auto& o : operations().all())
            if (o->id.starts_with("Effect.")) pages += (pages.empty() ? "" : ", ") + o->id.substr(7);
        throw CliError(kUsage, "--effect: unknown page '" + page + "' (one of " + pages + ")");
    }
    const std::string err =
        parseKeyValues(*e.op, comma == std::string::npos ? std::string() : arg.substr(comma + 1), e.values);
    if (!err.empty()) throw CliError(kUsage, "--effect " + page + ": " + err);
    return e;
}

}  // namespace

void registerEffectSteps(StepTable& t) {
    Step s;
    s.names = {"--effect"};
    s.argCount = 1;
    s.argHelp = "PAGE[,KEY=VALUE]...";
    s.help = "one page of the effects dialog (contrast, hsv, hsl, rgb, filter, equalize, morph, rotate, ...)";
    s.run = [](Context& c, const std::string& arg) {
        const EffectArgs e = parseEffect(arg);
        applyOperation(c.doc, *e.op, e.values);
    };
    s.check = [](const std::string& arg) { parseEffect(arg); };
    t.add(std::move(s));
}

}  // namespace vtl::cli
