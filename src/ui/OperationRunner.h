#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/Document.h"
#include "imageproc/Apply.h"
#include "imageproc/Operation.h"

class QThread;

namespace vtl {

// Runs registered operations on documents for the interface. Short ones run
// at once; long ones run on a worker thread on a copy of the picture, so the
// window repaints and the progress bar moves; the document is busy (its
// commands wait) until the result replaces the picture on this thread.
class OperationRunner : public QObject {
    Q_OBJECT
public:
    explicit OperationRunner(QObject* parent = nullptr);
    ~OperationRunner() override;  // waits for running work

    using Done = std::function<void(ApplyResult&)>;
    // Runs `op` on `doc`; `done` gets the result on this thread. A failure of
    // a short operation is thrown here; a long one's reaches `failed`. The
    // progress goes to the document's own progress function.
    void start(const std::shared_ptr<Document>& doc, const Operation& op, const ParamValues& params, Done done = {});

    // Blocks until every running operation has finished and been put in place.
    void waitAll();
    bool running() const { return !jobs_.empty(); }

signals:
    void failed(const QString& message);

private:
    struct Running;
    void finish(int id);
    std::vector<std::unique_ptr<Running>> jobs_;
};

// The program's runner (made on first use, lives as long as the application).
OperationRunner& operationRunner();

}  // namespace vtl
