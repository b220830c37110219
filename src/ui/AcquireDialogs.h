#pragma once
#include <QDialog>
#include <QString>
#include <map>
#include <vector>

#include "acquire/SaneLibrary.h"

class QLabel;
class QListWidget;
class QScrollArea;

namespace vtl {

class SaneDevice;
struct SaneOption;

// The source selection dialog: the devices SANE found, the current one
// selected. chosenName() is empty when it was cancelled.
class TSourceSelectDialog : public QDialog {
    Q_OBJECT
public:
    TSourceSelectDialog(const std::vector<SaneDeviceInfo>& sources, int current, QWidget* parent = nullptr);
    QString chosenName() const;

    QListWidget* SourceList = nullptr;

private:
    std::vector<SaneDeviceInfo> sources_;
};

// The device's own dialog, built over its options: a check box for a
// boolean, a spin box or a list for a number, a list or a line for a text, a
// button for an action, the device's groups as group boxes. A change goes to
// the device at once, and the dialog follows what the device then reports
// (values, options that become inactive). "扫描" accepts.
class TDeviceOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TDeviceOptionsDialog(SaneDevice& dev, const QString& caption, QWidget* parent = nullptr);

    SaneDevice& device() const { return dev_; }
    // The control of an option, by the option's name (tests and accessibility).
    QWidget* control(const QString& optionName) const;
    QLabel* StatusLabel = nullptr;  // the device's answer to a refused value

private:
    void build();
    void refresh();
    QWidget* makeControl(const SaneOption& o);
    void showValue(const SaneOption& o, QWidget* w);
    // Runs a change on the device and shows the outcome.
    template <typename F>
    void change(const F& f);

    SaneDevice& dev_;
    QScrollArea* area_ = nullptr;
    std::map<std::string, QWidget*> controls_;
    std::vector<std::pair<int, int>> shape_;  // (index, type) of each option when built
};

}  // namespace vtl
