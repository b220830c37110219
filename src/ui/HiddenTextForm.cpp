/*
 * Builds the hidden-text form and carries out its two buttons against whatever document is set at
 * that moment. Each showing clears the memo and puts the picture's hidden capacity into Label3.
 * The read button fills the memo from revealText. The write button checks the memo's encoded size
 * against that capacity, then runs the registered "Hiddentext1" operation on the document with the
 * memo as its text parameter. Errors from writing arrive as ImageError and are shown in a warning
 * box.
 */
#include "ui/HiddenTextForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/ImageError.h"
#include "imageproc/Apply.h"
#include "imageproc/HiddenText.h"
#include "imageproc/Operation.h"

namespace vtl {

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("隐含文本"));
    setSizeGripEnabled(true);
    resize(433, 338);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Button1 = new QPushButton(QStringLiteral("读"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Neither button is auto-default, so Return typed in the memo never presses one of them.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("写"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    auto* strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(Button1);
    strip->addWidget(Button2);
    strip->addStretch();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("隐含文本"));
    // Return writes a new line, Tab moves on.
    Memo1->setTabChangesFocus(true);

    Label1 = new QLabel(QStringLiteral("隐藏文字说明空间大小:"), this);
    Label3 = new QLabel(QStringLiteral("--"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAccessibleName(QStringLiteral("隐藏文字说明空间大小"));
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* capacity = new QHBoxLayout;
    capacity->addWidget(Label1);
    capacity->addWidget(Label3);
    capacity->addStretch();
    Label2 = new QLabel(QStringLiteral("说明:保存为 Jpeg格式或次级颜色时隐藏文字说明将丢失."), this);
    Label2->setWordWrap(true);

    auto* top = new QVBoxLayout(this);
    top->addWidget(Panel1);
    top->addWidget(Memo1, 1);
    top->addLayout(capacity);
    top->addWidget(Label2);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Memo1->clear();
    // With no document set the capacity reads 0; the memo starts empty on every showing, so an
    // earlier text does not linger.
    Label3->setText(QString::number(doc_ ? HiddenCapacity(doc_->image()) : 0));
    Memo1->setFocus();
}

void TForm1::Button1Click() {
    Memo1->clear();
    if (!doc_) return;
    QString text = QString::fromStdString(revealText(doc_->image()));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);  // the last line's end, not an empty line
    Memo1->setPlainText(text);
}

void TForm1::Button2Click() {
    // A busy document is already running an operation; the write is dropped, not queued.
    if (!doc_ || doc_->busy()) return;
    const Operation* op = operations().find("Hiddentext1");
    if (!op) return;
    const std::string text = Memo1->toPlainText().toStdString();
    try {
        const std::int64_t capacity = HiddenCapacity(doc_->image());
        // The size compared is that of memoTextToHidden's result, the form actually hidden, not
        // the memo's character count.
        const std::size_t bytes = memoTextToHidden(text).size();
        // The length check is made only for Rgb24 pictures; other formats go straight to the
        // operation, whose errors are caught below.
        if (doc_->image().format() == PixelFormat::Rgb24 && static_cast<std::int64_t>(bytes) > capacity) {
            tell(QStringLiteral("文字太长: 本图像最多可隐藏 %1 字节, 这段文字需要 %2 字节. 没有写入.")
                     .arg(capacity)
                     .arg(bytes));
            return;
        }
        // Starts from the operation's defaults and replaces only the text parameter.
        ParamValues params = defaultParams(*op);
        params.setText("text", text);
        applyOperation(*doc_, *op, params);
    } catch (const ImageError& e) {
        tell(QString::fromStdString(e.what()));
    }
}

void TForm1::tell(const QString& message) {
    QMessageBox::warning(this, QStringLiteral("vistranel 1.0"), message);
}

}  // namespace vtl
