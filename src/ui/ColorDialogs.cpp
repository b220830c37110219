// The dialogs of Reduce colours, Convert to black and white and Background.
#include <QInputDialog>
#include <QLineEdit>
#include <climits>
#include <stdexcept>

#include "ui/ColorSelDialog.h"
#include "ui/ConvBWDialog.h"
#include "ui/HSVBox.h"
#include "ui/OperationDialogs.h"

namespace vtl {
namespace {

// Bad input ends the command with the program's error box, like any failure
// of a command; nothing is changed.
[[noreturn]] void refuse(const QString& message) { throw std::invalid_argument(message.toStdString()); }

// The typed number of colours, within the operation's range.
long long colorCount(const QString& typed) {
    const Operation* op = operations().find("Reducecolors1");
    const ParamSpec* spec = op ? op->param("colors") : nullptr;
    // Bounds come from the colors parameter of Reducecolors1; without that operation or parameter,
    // any int is taken.
    const double lowest = spec ? spec->min : INT_MIN, highest = spec ? spec->max : INT_MAX;
    const QString text = typed.trimmed();
    if (text.isEmpty()) refuse(QStringLiteral("没有输入颜色数.请输入一个整数, 例如 256."));
    bool ok = false;
    // '  256 ' reads as 256 after trimming; '2.5' or '256a' fails toLongLong and is refused.
    const long long n = text.toLongLong(&ok);
    if (!ok) refuse(QStringLiteral("\"%1\" 不是整数.请输入颜色数, 例如 256.").arg(text));
    // Compared as doubles because the bounds are doubles.
    if (static_cast<double>(n) < lowest || static_cast<double>(n) > highest)
        refuse(QStringLiteral("颜色数 %1 超出范围 (%2 到 %3).")
                   .arg(n)
                   .arg(static_cast<long long>(lowest))
                   .arg(static_cast<long long>(highest)));
    return n;
}

}  // namespace

void registerColorDialogs() {
    registerOperationDialog("Reducecolors1", [](QWidget* parent, Document&, ParamValues& p) {
        // A plain text input, so any text reaches colorCount and is checked there.
        QInputDialog query(parent);
        query.setInputMode(QInputDialog::TextInput);
        query.setWindowTitle(QStringLiteral("Reduce Colors"));
        query.setLabelText(QStringLiteral("Insert colors of image:"));
        query.setTextValue(QString());
        // False drops the command with nothing set; true runs it with the parameters just set.
        if (query.exec() != QDialog::Accepted) return false;
        p.set("colors", static_cast<double>(colorCount(query.textValue())));
        return true;
    });
    registerOperationDialog("ConverttoBW1", [](QWidget* parent, Document&, ParamValues& p) {
        TfConvBW* dlg = longLivedDialog<TfConvBW>(parent);
        if (dlg->exec() != QDialog::Accepted) return false;
        // Item 1 picks method 1, which takes no threshold; any other item needs a threshold from
        // the dialog.
        if (dlg->itemIndex() == 1) {
            p.set("method", 1);
            return true;
        }
        const std::optional<int> t = dlg->threshold();
        // An empty threshold() ends the command, with the typed text in the message.
        if (!t)
            refuse(QStringLiteral("域值 %1 超出范围.请输入 0 到 %2 之间的整数, 或按下\"自动\".")
                       .arg(dlg->Edit1->text().trimmed())
                       .arg(TfConvBW::kMaxThreshold));
        p.set("method", 0);
        p.set("threshold", *t);
        return true;
    });
    registerOperationDialog("Background1", [](QWidget* parent, Document& doc, ParamValues& p) {
        TfColorSel* dlg = longLivedDialog<TfColorSel>(parent);
        // The box starts at the document's background, and refreshFromBox brings the edits and
        // preview in line before the dialog opens.
        dlg->HSVBox1->setColor(doc.background);
        dlg->refreshFromBox();
        if (dlg->exec() != QDialog::Accepted) return false;
        p.set("color", static_cast<double>(dlg->HSVBox1->color()));
        return true;
    });
}

}  // namespace vtl
