/*
 * Builds two scanning dialogs over SANE: a list for picking the source device, and an options
 * dialog generated from whatever options the open device reports. The options dialog keeps a map
 * from option name to its control, plus a snapshot of the (index, type) of every option. Each
 * control sends its edits straight to the device through change(). If the option list is
 * unchanged, change() then refreshes the values and enabled state of the existing controls; if the
 * list itself changed, it rebuilds the whole page later from the event loop.
 */
#include "ui/AcquireDialogs.h"

#include "acquire/AcquireError.h"
#include "acquire/SaneDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace vtl {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The suffix added to an option's label by its unit code; codes outside 1 to 6 get none.
QString unitSuffix(int unit) {
    switch (unit) {
    case 1: return QStringLiteral(" px");
    case 2: return QStringLiteral(" bit");
    case 3: return QStringLiteral(" mm");
    case 4: return QStringLiteral(" dpi");
    case 5: return QStringLiteral(" %");
    case 6: return QStringLiteral(" µs");
    default: return {};
    }
}

QString numberText(double v, SaneOption::Type t) {
    // Fixed values show up to six significant digits; other numbers are truncated to an integer.
    return t == SaneOption::Type::Fixed ? QString::number(v, 'g', 6) : QString::number(static_cast<long long>(v));
}

}  // namespace

// ---- source selection ---------------------------------------------------------

TSourceSelectDialog::TSourceSelectDialog(const std::vector<SaneDeviceInfo>& sources, int current, QWidget* parent)
    : QDialog(parent), sources_(sources) {
    setObjectName(QStringLiteral("TSourceSelectDialog"));
    setWindowTitle(QStringLiteral("选择影像获取器"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("来源(&S):"), this);
    layout->addWidget(label);
    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    SourceList->setAccessibleName(QStringLiteral("来源"));
    label->setBuddy(SourceList);
    for (const auto& s : sources_) {
        auto* item = new QListWidgetItem(q(s.vendor + " " + s.model + " (" + s.name + ")"), SourceList);
        item->setToolTip(q(s.type));
    }
    // An out-of-range current row is clamped: 5 with three sources selects row 2, and -1 selects
    // row 0.
    if (!sources_.empty()) SourceList->setCurrentRow(std::clamp(current, 0, static_cast<int>(sources_.size()) - 1));
    layout->addWidget(SourceList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("选择"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a source is the same as pressing the select button.
    connect(SourceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TSourceSelectDialog::chosenName() const {
    const int row = SourceList->currentRow();
    // Empty unless the dialog was accepted with a row selected. The result is the device name, not
    // the shown vendor and model text.
    if (result() != Accepted || row < 0 || row >= static_cast<int>(sources_.size())) return {};
    return q(sources_[static_cast<std::size_t>(row)].name);
}

// ---- the device's options -------------------------------------------------------

TDeviceOptionsDialog::TDeviceOptionsDialog(SaneDevice& dev, const QString& caption, QWidget* parent)
    : QDialog(parent), dev_(dev) {
    setObjectName(QStringLiteral("TDeviceOptionsDialog"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    area_ = new QScrollArea(this);
    area_->setWidgetResizable(true);
    layout->addWidget(area_);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    layout->addWidget(StatusLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("扫描"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // build() needs area_, which receives the options page.
    build();
    resize(480, 560);
}

QWidget* TDeviceOptionsDialog::control(const QString& optionName) const {
    const auto it = controls_.find(optionName.toStdString());
    // Null for options with no control: groups, nameless options and names unknown since the last
    // build.
    return it == controls_.end() ? nullptr : it->second;
}

void TDeviceOptionsDialog::build() {
    // The map is cleared before the old page goes, since setWidget below deletes every control it
    // points to.
    controls_.clear();
    shape_.clear();
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    QGroupBox* group = nullptr;
    QFormLayout* form = nullptr;
    for (const SaneOption& o : dev_.options()) {
        // Every option is recorded, groups and nameless ones too, so that change() sees any
        // difference in the list.
        shape_.emplace_back(o.index, static_cast<int>(o.type));
        // A new group box starts at each group option, and an untitled one holds any options
        // before the first group.
        if (o.type == SaneOption::Type::Group || !group) {
            group = new QGroupBox(o.type == SaneOption::Type::Group ? q(o.title) : QString(), page);
            group->setAccessibleName(o.type == SaneOption::Type::Group ? q(o.title) : QStringLiteral("选项"));
            form = new QFormLayout(group);
            pageLayout->addWidget(group);
            if (o.type == SaneOption::Type::Group) continue;
        }
        // Nameless options get no control, since controls are found by name.
        if (o.name.empty()) continue;
        QWidget* w = makeControl(o);
        w->setObjectName(q(o.name));
        w->setAccessibleName(q(o.title));
        w->setAccessibleDescription(q(o.description));
        w->setToolTip(q(o.description));
        controls_[o.name] = w;
        // Check boxes and buttons carry their own title, so they take a whole row without a label.
        if (o.type == SaneOption::Type::Bool || o.type == SaneOption::Type::Button) {
            form->addRow(w);
        } else {
            auto* label = new QLabel(q(o.title) + unitSuffix(o.unit), group);
            label->setBuddy(w);
            form->addRow(label, w);
        }
    }
    pageLayout->addStretch(1);
    area_->setWidget(page);  // deletes the previous page
    refresh();
}

QWidget* TDeviceOptionsDialog::makeControl(const SaneOption& o) {
    // The lambdas keep their own copy of the name rather than a reference into the option.
    const std::string name = o.name;
    switch (o.type) {
    case SaneOption::Type::Bool: {
        auto* c = new QCheckBox(q(o.title));
        connect(c, &QCheckBox::toggled, this, [this, name](bool on) { change([&] { dev_.setBool(name, on); }); });
        return c;
    }
    case SaneOption::Type::Button: {
        auto* b = new QPushButton(q(o.title));
        connect(b, &QPushButton::clicked, this, [this, name] { change([&] { dev_.press(name); }); });
        return b;
    }
    case SaneOption::Type::String:
        if (o.constraint == SaneOption::Constraint::StringList) {
            auto* c = new QComboBox;
            for (const auto& s : o.strings) c->addItem(q(s));
            connect(c, &QComboBox::textActivated, this,
                    [this, name](const QString& s) { change([&] { dev_.setString(name, s.toStdString()); }); });
            return c;
        } else {
            auto* e = new QLineEdit;
            // At most one character fewer than the option's size, and never below zero.
            e->setMaxLength(std::max(o.size - 1, 0));
            connect(e, &QLineEdit::editingFinished, this,
                    [this, name, e] { change([&] { dev_.setString(name, e->text().toStdString()); }); });
            return e;
        }
    case SaneOption::Type::Int:
    case SaneOption::Type::Fixed:
        if (o.count() > 1) {
            // Tables (gamma curves) are the device's business; shown, not edited.
            auto* l = new QLabel(QStringLiteral("%1 个值").arg(o.count()));
            return l;
        }
        if (o.constraint == SaneOption::Constraint::WordList) {
            auto* c = new QComboBox;
            // Each item keeps its exact value as data, so the shown text (six digits for Fixed) is
            // never what is sent.
            for (double v : o.words) c->addItem(numberText(v, o.type), v);
            connect(c, &QComboBox::activated, this, [this, name, c](int i) {
                const double v = c->itemData(i).toDouble();
                change([&] { dev_.setNumber(name, v); });
            });
            return c;
        }
        if (o.type == SaneOption::Type::Int) {
            auto* s = new QSpinBox;
            const bool ranged = o.constraint == SaneOption::Constraint::Range;
            // Without a range constraint the box spans the whole int range; a quant below 1 steps
            // by 1.
            s->setRange(ranged ? static_cast<int>(o.min) : std::numeric_limits<int>::min(),
                        ranged ? static_cast<int>(o.max) : std::numeric_limits<int>::max());
            s->setSingleStep(ranged && o.quant >= 1 ? static_cast<int>(o.quant) : 1);
            // With keyboard tracking off, valueChanged comes only when typing is finished or an
            // arrow is used, so the device gets one value rather than one per keystroke.
            s->setKeyboardTracking(false);
            connect(s, &QSpinBox::valueChanged, this, [this, name](int v) { change([&] { dev_.setNumber(name, v); }); });
            return s;
        } else {
            auto* s = new QDoubleSpinBox;
            const bool ranged = o.constraint == SaneOption::Constraint::Range;
            s->setDecimals(2);
            // Unconstrained Fixed values get ±32767, shown with two decimals.
            s->setRange(ranged ? o.min : -32767.0, ranged ? o.max : 32767.0);
            s->setSingleStep(ranged && o.quant > 0 ? o.quant : 1.0);
            s->setKeyboardTracking(false);
            connect(s, &QDoubleSpinBox::valueChanged, this,
                    [this, name](double v) { change([&] { dev_.setNumber(name, v); }); });
            return s;
        }
    case SaneOption::Type::Group: break;
    }
    // Group options never reach here from build(), which skips them; the empty label covers that
    // case.
    return new QLabel;
}

template <typename F>
void TDeviceOptionsDialog::change(const F& f) {
    // Only AcquireError is caught; the status line is cleared after a change the device takes.
    try {
        f();
        StatusLabel->clear();
    } catch (const AcquireError& e) {
        StatusLabel->setText(QString::fromLocal8Bit(e.what()));
    }
    // Setting one option may change others, or the set of options; the
    // controls are rebuilt only when the set changed, so that focus stays.
    std::vector<std::pair<int, int>> now;
    for (const SaneOption& o : dev_.options()) now.emplace_back(o.index, static_cast<int>(o.type));
    // Compared against the snapshot taken in build(), so added, removed or retyped options count
    // as a new set.
    if (now != shape_) {
        // Not from inside the signal of a control that the rebuild deletes.
        QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
    } else {
        refresh();
    }
}

void TDeviceOptionsDialog::refresh() {
    for (const SaneOption& o : dev_.options()) {
        const auto it = controls_.find(o.name);
        if (it == controls_.end()) continue;
        // A control is enabled only when its option is active and settable; inactive options keep
        // their last shown value.
        it->second->setEnabled(o.active && o.settable);
        if (o.active) showValue(o, it->second);
    }
}

void TDeviceOptionsDialog::showValue(const SaneOption& o, QWidget* w) {
    // Signals are blocked so that showing the device's value does not send it back through
    // change().
    const QSignalBlocker block(w);
    try {
        switch (o.type) {
        case SaneOption::Type::Bool:
            // The cast is unchecked because build() gives every Bool option a check box.
            static_cast<QCheckBox*>(w)->setChecked(dev_.number(o.name) != 0);
            break;
        case SaneOption::Type::String:
            if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentText(q(dev_.text(o.name)));
            else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(q(dev_.text(o.name)));
            break;
        case SaneOption::Type::Int:
        case SaneOption::Type::Fixed: {
            if (o.count() > 1) break;
            const double v = dev_.number(o.name);
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < c->count(); ++i)
                    if (std::fabs(c->itemData(i).toDouble() - v) < 1e-6) c->setCurrentIndex(i);
            } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
                s->setValue(static_cast<int>(v));
            } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
                d->setValue(v);
            }
            break;
        }
        default: break;
        }
    } catch (const AcquireError&) {
        // A value the device will not tell is left as shown.
    }
}

}  // namespace vtl
