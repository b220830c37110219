/*
 * Runs operations on documents, either at once on the calling thread or on a worker thread, and
 * refuses a document that is busy. Off-thread jobs are prepared here and run by a QThread. They
 * are committed back on this object's thread in finish, which also clears the document's busy flag
 * and calls the caller's Done. waitAll drains every job, as the destructor does. Progress from the
 * worker is thinned to changed percentages and posted back as queued calls.
 */
#include "ui/OperationRunner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "ui/QtClipboard.h"

namespace vtl {

// A job in flight: it owns the prepared job and its thread, and shares the document so that it
// stays alive until finish commits.
struct OperationRunner::Running {
    int id = 0;
    std::shared_ptr<Document> doc;
    std::unique_ptr<OperationJob> job;
    Done done;
    QThread* thread = nullptr;
    // Starts at -1 so the first report always passes; written from the worker thread through the
    // relay.
    std::atomic<int> lastPercent{-1};
};

OperationRunner::OperationRunner(QObject* parent) : QObject(parent) {}

OperationRunner::~OperationRunner() { waitAll(); }

void OperationRunner::start(const std::shared_ptr<Document>& doc, const Operation& op, const ParamValues& params,
                            Done done) {
    if (!doc || doc->busy()) return;
    // Operations that do not run off-thread are applied here, and Done is called before start
    // returns.
    if (!OperationJob::runsOffThread(op)) {
        TClipboard* clipboard = (op.policy & kUsesClipboard) ? &qtClipboard() : nullptr;
        ApplyResult r = applyOperation(*doc, op, params, clipboard);
        if (done) done(r);
        return;
    }
    std::unique_ptr<OperationJob> job = OperationJob::prepare(*doc, op, params);
    if (!job) return;  // the picture's format is not one the operation takes
    auto running = std::make_unique<Running>();
    Running* r = running.get();
    // Ids start at 1 and still name the job in queued calls after its Running is gone.
    static int nextId = 0;
    const int id = ++nextId;
    r->id = id;
    r->doc = doc;
    r->job = std::move(job);
    r->done = std::move(done);
    // Rows report from the worker; only a new percentage crosses to this thread.
    QPointer<OperationRunner> self(this);
    ProgressFn relay = [r, id, self](int p) {
        // exchange drops repeats, e.g. reports 3, 3, 4 pass only 3 and 4; the QPointer stops
        // reports once the runner is destroyed.
        if (r->lastPercent.exchange(p) == p || !self) return;
        QMetaObject::invokeMethod(
            self, [id, p, self] {
                if (!self) return;
                // The job is found by id, because r may already have been freed by finish when the
                // queued call runs.
                for (const auto& j : self->jobs_)
                    if (j->id == id && j->doc->progress) j->doc->progress(p);
            },
            Qt::QueuedConnection);
    };
    r->thread = QThread::create([r, relay] { r->job->run(relay); });
    // finished is delivered on this object's thread, so the commit runs there.
    connect(r->thread, &QThread::finished, this, [this, id] { finish(id); });
    jobs_.push_back(std::move(running));
    doc->setBusy(true);
    r->thread->start();
}

void OperationRunner::finish(int id) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [id](const auto& j) { return j->id == id; });
    // A second finish for the same id, such as waitAll's followed by the queued signal, finds
    // nothing and returns.
    if (it == jobs_.end()) return;
    std::unique_ptr<Running> owned = std::move(*it);
    jobs_.erase(it);
    // The thread has emitted finished but may still be winding down, so it is waited on before
    // being deleted.
    owned->thread->wait();
    delete owned->thread;
    Document& doc = *owned->doc;
    // Cleared before the commit, so the document is no longer busy when Done runs.
    doc.setBusy(false);
    const Operation& op = owned->job->operation();
    try {
        ApplyResult result = owned->job->commit(doc);
        if ((op.policy & kResetsProgress) && doc.progress) doc.progress(0);
        if (owned->done) owned->done(result);
    } catch (const std::exception& e) {
        if ((op.policy & kResetsProgress) && doc.progress) doc.progress(0);
        emit failed(QString::fromLocal8Bit(e.what()));
    }
}

void OperationRunner::waitAll() {
    while (!jobs_.empty()) {
        Running* r = jobs_.front().get();
        r->thread->wait();
        finish(r->id);
    }
}

OperationRunner& operationRunner() {
    static QPointer<OperationRunner> runner;
    // Parented to the application object, which deletes it on shutdown; the QPointer then reads
    // null and a later call makes a new runner.
    if (!runner) runner = new OperationRunner(QCoreApplication::instance());
    return *runner;
}

}  // namespace vtl
