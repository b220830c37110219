#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

namespace vtl {

class TMainForm;

namespace app {

// Set before any window exists; the About box and message titles read them.
inline const QString kHelpFile = QStringLiteral("vistranel.hlp");
inline const QString kApplicationTitle = QStringLiteral("vistranel 1.0");

// The program file's folder with a trailing '/', set when the main window is made.
QString& ProgramDir();

// The program's plain message boxes go through these hooks so that tests can
// answer them without a modal loop.
using QuestionHook = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)>;
using MessageHook = std::function<void(QWidget* parent, const QString& text)>;
QuestionHook& questionHook();
MessageHook& messageHook();
MessageHook& errorHook();

// Yes / No / Cancel confirmation box.
QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text);
// Plain OK box with the program's text.
void showMessage(QWidget* parent, const QString& text);
// What the application's default handler shows for an exception.
void showError(QWidget* parent, const QString& text);

}  // namespace app

// The application's title, "vistranel 1.0": the caption of the program's message
// boxes. Deliberately not Qt's application display name, which Qt would append to
// every window title.
inline QString applicationTitle() { return app::kApplicationTitle; }

extern TMainForm* MainForm;

}  // namespace vtl
