/*
 * Computes previews on a worker thread, one at a time, holding at most one running and one pending
 * job. Each job carries a generation number; progress is relayed back to this thread through
 * queued calls and shown only while its generation is the newest. When a thread finishes,
 * finished() deletes it, starts the pending job, and runs the show callback only for the newest
 * generation.
 */
#include "ui/PreviewWorker.h"

#include <QPointer>
#include <QThread>
#include <exception>
#include <string>

namespace vtl {

struct TPreviewWorker::Job {
    std::uint64_t generation = 0;
    Work work;
    Show show;
    QThread* thread = nullptr;
    std::string failure;
};

TPreviewWorker::TPreviewWorker(QObject* parent) : QObject(parent) {}

// Dropping the pending job first means only the running thread has to be joined; its show callback
// is never called.
TPreviewWorker::~TPreviewWorker() {
    pending_.reset();
    if (running_) {
        running_->thread->wait();
        delete running_->thread;
    }
}

std::uint64_t TPreviewWorker::request(Work work, Show show) {
    auto job = std::make_unique<Job>();
    job->generation = ++generation_;
    job->work = std::move(work);
    job->show = std::move(show);
    if (running_)
        pending_ = std::move(job);  // an older pending request is never computed
    else
        start(std::move(job));
    return generation_;
}

void TPreviewWorker::start(std::unique_ptr<Job> job) {
    Job* j = job.get();
    running_ = std::move(job);
    // The relay may fire after the worker is gone, so it holds a guarded pointer and also drops
    // reports from older generations.
    QPointer<TPreviewWorker> self(this);
    const std::uint64_t gen = j->generation;
    ProgressFn relay = [self, gen](int p) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, p] {
                if (self && self->generation_ == gen) emit self->progress(p);
            },
            Qt::QueuedConnection);
    };
    // The thread captures the raw Job pointer; running_ keeps that Job alive until finished() has
    // joined the thread.
    j->thread = QThread::create([j, relay] {
        try {
            j->work(relay);
        } catch (const std::exception& e) {
            j->failure = e.what();
            // An empty what() is replaced because finished() treats an empty failure text as
            // success.
            if (j->failure.empty()) j->failure = "preview failed";
        }
    });
    // Queued, so finished() runs on this object's thread and never on the worker.
    connect(j->thread, &QThread::finished, this, &TPreviewWorker::finished, Qt::QueuedConnection);
    j->thread->start();
}

void TPreviewWorker::finished() {
    // Also covers the queued signal arriving after waitIdle() has already handled that job.
    if (!running_ || !running_->thread->isFinished()) return;
    std::unique_ptr<Job> done = std::move(running_);
    done->thread->wait();
    delete done->thread;
    done->thread = nullptr;
    // The pending job starts before the generation check, so a newer request is computed even when
    // this result is thrown away.
    if (pending_) start(std::move(pending_));
    if (done->generation != generation_) return;  // outdated: a newer request exists
    if (!done->failure.empty())
        emit failed(QString::fromStdString(done->failure));
    else if (done->show)
        done->show();
}

void TPreviewWorker::waitIdle() {
    while (running_) {
        running_->thread->wait();
        // Called directly here; the queued finished signal that arrives later finds running_
        // changed and returns early.
        finished();
    }
}

void TPreviewWorker::discard() {
    pending_.reset();
    ++generation_;
}

}  // namespace vtl
