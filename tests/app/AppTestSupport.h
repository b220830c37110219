#pragma once
// Shared set-up of the main-window tests: one shown main window, and closing
// every document between tests without questions.
#include <QCoreApplication>
#include <QtTest>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"

using namespace vtl;

inline TMainForm* showMainForm() {
    auto* form = new TMainForm();
    MainForm = form;
    form->resize(1024, 768);
    form->show();
    if (!QTest::qWaitForWindowExposed(form)) qWarning("main window not exposed");
    return form;
}

inline void closeAllDocuments(TMainForm* form) {
    for (TMDIChild* d : form->documents()) {
        d->Modified = false;
        d->close();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
