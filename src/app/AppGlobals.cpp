/*
 * Holds program-wide state in function-local statics, each created on first use and shared by all
 * callers. The three message functions call their hook when one is set instead of opening a modal
 * Qt box, so tests can answer without a dialog.
 */
#include "app/AppGlobals.h"

namespace vtl {

TMainForm* MainForm = nullptr;

namespace app {

QString& ProgramDir() {
    static QString dir;
    return dir;
}

QuestionHook& questionHook() {
    static QuestionHook h;
    return h;
}

MessageHook& messageHook() {
    static MessageHook h;
    return h;
}

MessageHook& errorHook() {
    static MessageHook h;
    return h;
}

// Without a hook, Yes is the default button.
QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text) {
    if (questionHook()) return questionHook()(parent, text);
    return QMessageBox::question(parent, kApplicationTitle, text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

void showMessage(QWidget* parent, const QString& text) {
    if (messageHook()) return messageHook()(parent, text);
    QMessageBox::information(parent, kApplicationTitle, text);
}

void showError(QWidget* parent, const QString& text) {
    if (errorHook()) return errorHook()(parent, text);
    QMessageBox::critical(parent, kApplicationTitle, text);
}

}  // namespace app

}  // namespace vtl
