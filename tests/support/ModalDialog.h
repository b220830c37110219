#pragma once
// Drives a modal dialog from a test: the command under test opens it with
// exec(), and the checks run inside its event loop.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace vtl::test {

// Runs `act` on the modal dialog of type D as soon as it is shown.
template <typename D>
void whenShown(const std::function<void(D*)>& act) {
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) {
            whenShown<D>(act);  // not up yet
            return;
        }
        act(d);
        if (d->isVisible()) d->reject();  // a failed check returned early: do not hang
    });
}

}  // namespace vtl::test
