#pragma once
#include <QAbstractSpinBox>

namespace vtl {

// A print dialog box: free text read as a decimal number (a decimal comma is
// accepted), spin buttons stepping by `step` and never below 0.
class TPrintNumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    // `fallback` is what text that does not read counts as.
    TPrintNumberBox(double value, double step, double fallback, QWidget* parent = nullptr);

    double value() const;
    void setValue(double v);
    void setText(const QString& text);  // as if typed
    void stepBy(int steps) override;

signals:
    void changed();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;

private:
    double step_;
    double fallback_;
};

}  // namespace vtl
