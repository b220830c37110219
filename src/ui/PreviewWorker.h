#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Progress.h"

class QThread;

namespace vtl {

// Computes previews off the interface thread, one at a time. Each request gets
// a generation number; a request made while another is computing waits as the
// one pending request (a newer one replaces it), and only the newest
// generation's result is shown: the work of an older one is dropped when it
// finishes. The window never waits for a preview.
class TPreviewWorker : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread; touches only what it captured.
    using Work = std::function<void(const ProgressFn& progress)>;
    // Runs on this thread, only for the newest generation.
    using Show = std::function<void()>;

    explicit TPreviewWorker(QObject* parent = nullptr);
    ~TPreviewWorker() override;  // waits for the running work

    // Returns the request's generation.
    std::uint64_t request(Work work, Show show);
    std::uint64_t generation() const { return generation_; }
    bool busy() const { return running_ != nullptr; }
    // Blocks until nothing runs or waits, showing the newest result.
    void waitIdle();
    // Drops the pending request and the result of the running one.
    void discard();

signals:
    // The percentage of the newest preview.
    void progress(int percent);
    // A preview's work threw; its text.
    void failed(const QString& message);

private:
    struct Job;
    void start(std::unique_ptr<Job> job);
    void finished();

    std::uint64_t generation_ = 0;
    std::unique_ptr<Job> running_;
    std::unique_ptr<Job> pending_;
};

}  // namespace vtl
