/*
 * Builds the save dialog on Qt's widget-based file dialog and keeps the typed name, the selected
 * file type and the attached TImageIO's save parameters in step. types_ is parsed from the same
 * filter string as the combo's entries, and the code relies on combo index i meaning types_[i].
 * When the dialog is shown, setVisible snapshots the parameters. accept completes the name with
 * the type's extension and asks before replacing a file; when the dialog finishes, a cancel
 * restores the snapshot. The advanced button opens a TIOPrevForm whose accepted parameters are
 * written back into the object.
 */
#include "imagefiles/gui/SaveImageDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "imagefiles/gui/IOPrevForm.h"

namespace vtl {

TSaveImageDialog::TSaveImageDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("SaveImageDialog1"));
    setWindowTitle(QStringLiteral("另存为"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    // We ask ourselves, after the type's extension has been added to the name.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    types_ = parseFileFilter(QString::fromUtf8(kSaveImageFilter));
    setNameFilters(qtNameFilters(QString::fromUtf8(kSaveImageFilter)));
    setLabelText(QFileDialog::LookIn, QStringLiteral("保存在:"));
    setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("保存类型:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("保存"));
    setLabelText(QFileDialog::Reject, QStringLiteral("取消"));

    ask_ = [this](const QString& path) {
        // No is the default button, so pressing Enter keeps the existing file. If
        // setOverwriteQuestion installs an empty function, accept never replaces an existing file.
        return QMessageBox::question(this, windowTitle(),
                                     QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(path)),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };

    advanced_ = new QPushButton(QStringLiteral("高级..."), this);
    advanced_->setObjectName(QStringLiteral("advancedButton"));
    // Stays disabled until AttachImageIO gives it an object. Without auto-default, Enter in the
    // name field saves instead of pressing this button.
    advanced_->setEnabled(false);
    advanced_->setAutoDefault(false);
    // Found by Qt's object name; if no button box is found, the button is not added to it.
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        box->addButton(advanced_, QDialogButtonBox::ActionRole);
    connect(advanced_, &QPushButton::clicked, this, [this] { openParameters(); });

    if (QComboBox* combo = typeCombo())
        connect(combo, &QComboBox::currentIndexChanged, this, &TSaveImageDialog::fileTypeChanged);
    connect(this, &QDialog::finished, this, [this](int result) {
        // form_ is a guarded pointer, so a form already closed and deleted is skipped here.
        if (form_) form_->reject();
        // Cancel puts back the parameters the object had when the dialog opened.
        if (result != QDialog::Accepted && io_ && haveSnapshot_) io_->params = before_;
        haveSnapshot_ = false;
    });
}

// Both lookups use the object names of Qt's widget dialog and return null when absent; callers
// check for that.
QLineEdit* TSaveImageDialog::nameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QComboBox* TSaveImageDialog::typeCombo() const { return findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); }

void TSaveImageDialog::AttachImageIO(TImageIO* io, const TImageBuffer* picture) {
    io_ = io;
    picture_ = picture;
    // Passing a null object disables the advanced button again.
    advanced_->setEnabled(io_ != nullptr);
}

void TSaveImageDialog::setFileName(const QString& name) {
    const QFileInfo fi(name);
    // The folder changes only when the name carries a path. A relative one such as out/a.png
    // resolves against the process's working directory.
    if (fi.isAbsolute() || name.contains(QLatin1Char('/'))) setDirectory(fi.absolutePath());
    selectFile(fi.fileName());
    const QString ext = QString::fromStdString(lowerExtension(fi.fileName().toStdString()));
    if (ext.isEmpty()) return;
    for (std::size_t i = 0; i < types_.size(); ++i) {
        if (filterExtension(types_[i]) != ext) continue;
        // Guards fileTypeChanged so that selecting the type here does not rewrite the name being
        // set.
        settingType_ = true;
        selectNameFilter(nameFilters().at(static_cast<qsizetype>(i)));
        settingType_ = false;
        break;
    }
    // Sets the name field once more after the type change, so it holds exactly the given file
    // name.
    if (QLineEdit* edit = nameEdit()) edit->setText(fi.fileName());
}

QString TSaveImageDialog::selectedTypeExtension() const {
    const QComboBox* combo = typeCombo();
    const int i = combo ? combo->currentIndex() : -1;
    // Empty when there is no combo or its index has no parsed type.
    if (i < 0 || static_cast<std::size_t>(i) >= types_.size()) return {};
    return filterExtension(types_[static_cast<std::size_t>(i)]);
}

void TSaveImageDialog::fileTypeChanged(int index) {
    if (settingType_ || index < 0 || static_cast<std::size_t>(index) >= types_.size()) return;
    QLineEdit* edit = nameEdit();
    const QString ext = filterExtension(types_[static_cast<std::size_t>(index)]);
    // Nothing is rewritten for a type without an extension or while the name field is empty;
    // otherwise replaceExtension swaps the name's extension for the type's.
    if (!edit || ext.isEmpty() || edit->text().isEmpty()) return;
    edit->setText(replaceExtension(edit->text(), ext));
}

TIOPrevForm* TSaveImageDialog::openParameters() {
    if (!io_) return nullptr;
    // A second click brings back the open form instead of stacking another.
    if (form_ && form_->isVisible()) return form_;
    const QLineEdit* edit = nameEdit();
    std::string ext = lowerExtension(QFile::encodeName(edit ? edit->text() : QString()).toStdString());
    // The typed name's extension wins; the selected type supplies one only when the name has none.
    if (ext.empty()) ext = selectedTypeExtension().toStdString();
    auto* form = new TIOPrevForm(io_->params, picture_, ext, this);
    // Deleted on close, which nulls form_, so the next click builds a fresh form from the current
    // parameters.
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &QDialog::accepted, this, [this, form] {
        if (io_) io_->params = form->params();
    });
    form_ = form;
    form->open();
    return form;
}

void TSaveImageDialog::setVisible(bool visible) {
    // Only the change from hidden to shown takes the snapshot, so repeated show calls cannot
    // overwrite it with parameters already edited.
    if (visible && !isVisible()) {
        fileName_.clear();
        if (io_) {
            before_ = io_->params;
            haveSnapshot_ = true;
        }
    }
    QFileDialog::setVisible(visible);
}

void TSaveImageDialog::accept() {
    QLineEdit* edit = nameEdit();
    QString typed = edit ? edit->text().trimmed() : QString();
    // An empty name keeps the dialog open without any message.
    if (typed.isEmpty()) return;
    const QDir dir = directory();
    QString path = dir.absoluteFilePath(typed);
    if (QFileInfo(path).isDir() || typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
        QFileDialog::accept();  // Qt enters the folder or applies the pattern
        return;
    }
    if (!hasExtension(typed)) {
        // The name field exists here, since typed is not empty. For example, scan with a png type
        // becomes scan plus that extension, resolved in the current folder.
        typed += selectedTypeExtension();
        path = dir.absoluteFilePath(typed);
        edit->setText(typed);
    }
    // A declined replacement leaves the dialog open with the completed name shown.
    if (QFileInfo::exists(path) && !(ask_ && ask_(path))) return;
    // For example, folder /home/u/a with ../b.png typed gives /home/u/b.png.
    fileName_ = QDir::cleanPath(path);
    QFileDialog::accept();
}

// Accepting a folder or a pattern only navigates, so fileName_ stays empty until a real name is
// accepted.
bool TSaveImageDialog::Execute() { return exec() == QDialog::Accepted && !fileName_.isEmpty(); }

}  // namespace vtl
