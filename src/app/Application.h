#pragma once
#include <QApplication>
#include <QTranslator>

namespace vtl {

// The application object: its default handler reports an exception that
// escapes an event handler in a message box, and the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qtTranslator_;
};

// Resolves system colour values from the current Qt palette.
void installPaletteColorResolver();

}  // namespace vtl
