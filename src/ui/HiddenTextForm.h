#pragma once
#include <QDialog>

#include "core/Document.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vtl {

// The hidden-text form: reads the text hidden in a picture into the memo and
// writes the memo into it. Lives for the whole run; closed with its close box.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;  // the button strip at the top
    QPushButton* Button1 = nullptr;  // "读": read the hidden text
    QPushButton* Button2 = nullptr;  // "写": write the memo as hidden text
    QPlainTextEdit* Memo1 = nullptr;  // the text
    QLabel* Label1 = nullptr;  // "隐藏文字说明空间大小:"
    QLabel* Label3 = nullptr;  // the capacity in bytes
    QLabel* Label2 = nullptr;  // the note on what loses the text

    // The document the buttons act on while the form is shown.
    void setDocument(Document* doc) { doc_ = doc; }

    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void tell(const QString& message);

    Document* doc_ = nullptr;
};

}  // namespace vtl
