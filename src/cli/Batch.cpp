// vistranel-cli --batch: the same steps on many inputs, several at a time.
#include "cli/CliContext.h"

#include "core/ThreadPool.h"
#include "imagefiles/Codec.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

namespace vtl::cli {
namespace {

namespace fs = std::filesystem;

struct BatchArgs {
    std::string outDir;
    int jobs = 0;  // 0: every core
    std::vector<std::string> inputs;
    std::vector<StepCall> calls;
};

BatchArgs parseBatchArgs(const StepTable& t, const std::vector<std::string>& args) {
    BatchArgs b;
    if (args.size() < 2) throw CliError(kUsage, "--batch needs OUTDIR");
    b.outDir = args[1];
    std::size_t i = 2;
    if (i < args.size() && args[i] == "--jobs") {
        if (i + 1 >= args.size()) throw CliError(kUsage, "--jobs needs N");
        b.jobs = parseJobs(args[i + 1]);
        i += 2;
    }
    for (; i < args.size() && args[i] != "--"; ++i) b.inputs.push_back(args[i]);
    if (i >= args.size()) throw CliError(kUsage, "--batch: '--' must separate the inputs from the steps");
    if (b.inputs.empty()) throw CliError(kUsage, "--batch: no INPUT given");
    b.calls = parseSteps(t, args, i + 1);
    // --jobs among the steps means the same as before the inputs; --progress is
    // the batch's own bar already.
    std::erase_if(b.calls, [&b](const StepCall& c) {
        const std::string& n = c.step->names.front();
        if (n == "--jobs") b.jobs = parseJobs(c.arg);
        return n == "--jobs" || n == "--progress";
    });
    return b;
}

bool isBatchPicture(const fs::path& p) {
    const std::string s = p.string();
    return isKnownPictureFile(s) || lowerExtension(s) == ".dicom";
}

// Folders give their pictures, sorted by name; anything else stays as given
// (a missing file fails on its own).
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs) {
    std::vector<std::string> files;
    for (const std::string& in : inputs) {
        std::error_code ec;
        if (!fs::is_directory(in, ec)) {
            files.push_back(in);
            continue;
        }
        std::vector<std::string> found;
        for (fs::directory_iterator it(in, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fe;
            if (it->is_regular_file(fe) && isBatchPicture(it->path())) found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// The extension of the results: that of the last -o, else the input's own.
std::string outputExtension(const std::vector<StepCall>& calls, const std::string& input) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->step->names.front() == "-o") {
            const fs::path p(it->arg);
            return p.has_extension() ? p.extension().string() : p.string();
        }
    return fs::path(input).extension().string();
}

std::string outputPath(const BatchArgs& b, const std::string& input) {
    return (fs::path(b.outDir) / fs::path(input).stem()).string() + outputExtension(b.calls, input);
}

// What one worker holds of a save that is not the last step: the picture as
// it was there, written only once every step of the file has succeeded.
struct PendingSave {
    TImageBuffer picture;
    SaveParams params;
    const Step* step;
    std::string path;
};

// The steps on one input. Every -o goes to the output path; nothing is
// written before the last step has succeeded.
void processOne(const StepTable& t, const BatchArgs& b, const std::string& input, const std::string& output,
                std::ostream& out) {
    Context ctx;
    ctx.out = &out;
    std::vector<StepCall> calls = b.calls;
    std::vector<PendingSave> pending;
    Step defer;
    defer.names = {"-o"};
    defer.run = [&pending, &t](Context& c, const std::string& path) {
        pending.push_back({c.image, c.doc.saveParams, t.find("-o"), path});
    };
    const Step* save = t.find("-o");
    const bool saveAtEnd = std::none_of(calls.begin(), calls.end(), [save](const StepCall& c) { return c.step == save; });
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].step != save) continue;
        calls[i].arg = output;
        // The last step saving can save in place: nothing after it can fail.
        if (i + 1 < calls.size()) calls[i].step = &defer;
    }
    runOnInput(ctx, t, input, calls);
    for (PendingSave& p : pending) {
        TImageBuffer now = std::move(ctx.image);
        ctx.image = std::move(p.picture);
        ctx.doc.saveParams = p.params;
        p.step->run(ctx, p.path);
        ctx.image = std::move(now);
    }
    if (saveAtEnd) save->run(ctx, output);
}

std::string failureText(const std::string& input, const std::string& what) {
    return what.rfind(input, 0) == 0 ? what : input + ": " + what;
}

// The one bar of the whole run, on standard error, and the failure lines
// written between its redraws.
class BatchBar {
public:
    BatchBar(std::ostream& err, std::size_t total) : err_(err), total_(total) { draw(); }
    void fileDone(const std::string* failure) {
        std::lock_guard lock(m_);
        ++done_;
        if (failure) err_ << "\r" << std::string(kLineWidth, ' ') << "\r" << "vistranel-cli: " << *failure << "\n";
        draw();
    }
    void finish() {
        std::lock_guard lock(m_);
        err_ << "\n";
    }

private:
    static constexpr int kWidth = 40;
    static constexpr std::size_t kLineWidth = 64;
    void draw() {
        const std::size_t p = total_ ? done_ * 100 / total_ : 100;
        const std::size_t filled = p * kWidth / 100;
        err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << std::setw(3) << p
             << "% " << done_ << "/" << total_;
        err_.flush();
    }
    std::ostream& err_;
    std::mutex m_;
    std::size_t total_;
    std::size_t done_ = 0;
};

}  // namespace

int runBatch(const StepTable& t, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    BatchArgs b;
    try {
        b = parseBatchArgs(t, args);
        std::error_code ec;
        fs::create_directories(b.outDir, ec);
        if (!fs::is_directory(b.outDir, ec))
            throw CliError(kOutput, b.outDir + ": cannot make the output folder" + (ec ? ": " + ec.message() : ""));
    } catch (const CliError& e) {
        err << "vistranel-cli: " << e.what() << "\n";
        return e.code;
    }
    if (b.jobs) setThreadLimit(b.jobs);
    const std::vector<std::string> files = expandInputs(b.inputs);
    const std::size_t n = files.size();

    // Two inputs of the same name would write the same result: the later fails.
    std::vector<std::string> outputs(n), clash(n);
    std::map<std::string, std::size_t> owner;
    for (std::size_t i = 0; i < n; ++i) {
        outputs[i] = outputPath(b, files[i]);
        const auto [it, fresh] = owner.emplace(fs::path(outputs[i]).lexically_normal().string(), i);
        if (!fresh) clash[i] = outputs[i] + ": already the result of " + files[it->second];
    }

    std::vector<std::string> printed(n);
    std::atomic<std::size_t> next{0}, failed{0};
    BatchBar bar(err, n);
    const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threadLimit()), n));
    auto work = [&] {
        // With pictures side by side each operation keeps to its own thread.
        std::optional<SerialScope> serial;
        if (workers > 1) serial.emplace();
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            std::string failure;
            std::ostringstream fileOut;
            try {
                if (!clash[i].empty()) throw CliError(kOutput, clash[i]);
                processOne(t, b, files[i], outputs[i], fileOut);
            } catch (const CliError& e) {
                failure = failureText(files[i], e.what());
            } catch (const std::bad_alloc&) {
                failure = files[i] + ": out of memory";
            } catch (const std::exception& e) {
                failure = failureText(files[i], e.what());
            }
            printed[i] = fileOut.str();
            if (!failure.empty()) ++failed;
            bar.fileDone(failure.empty() ? nullptr : &failure);
        }
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (auto& th : threads) th.join();
    bar.finish();

    // What the steps printed, file by file in the order of the inputs.
    for (const std::string& p : printed) out << p;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[128];
    std::snprintf(line, sizeof line, "vistranel-cli: %zu done, %zu failed, %.2f s\n", n - failed.load(), failed.load(),
                  seconds);
    err << line;
    return failed ? kInput : kOk;
}

}  // namespace vtl::cli
