#pragma once
#include <QFileDialog>
#include <QPointer>

#include <functional>
#include <vector>

#include "imagefiles/gui/DialogFilters.h"
#include "imagefiles/ImageIO.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vtl {

class TIOPrevForm;

// The save dialog (SaveImageDialog1): Qt's own file dialog with the program's
// save filter list, the overwrite question and the advanced-parameters button
// that edits the attached input/output object's save parameters.
class TSaveImageDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveImageDialog(QWidget* parent = nullptr);

    // The object whose parameters the advanced button edits, and the picture
    // its preview encodes; both must outlive the dialog's run.
    void AttachImageIO(TImageIO* io, const TImageBuffer* picture);
    // The initial name; its extension selects the matching file type.
    void setFileName(const QString& name);
    bool Execute();
    // The chosen file after a successful run, with its extension.
    QString FileName() const { return fileName_; }

    // Asked before an existing file is replaced; true replaces it. The default
    // asks the user; tests put in their own answer.
    using OverwriteQuestion = std::function<bool(const QString& path)>;
    void setOverwriteQuestion(OverwriteQuestion question) { ask_ = std::move(question); }

    // The advanced button's action; returns the parameter dialog it opened
    // (window-modal, not blocking), or null without an attached object.
    TIOPrevForm* openParameters();

    QLineEdit* nameEdit() const;
    QComboBox* typeCombo() const;
    QPushButton* advancedButton() const { return advanced_; }

    void setVisible(bool visible) override;
    void accept() override;

private:
    void fileTypeChanged(int index);
    QString selectedTypeExtension() const;

    TImageIO* io_ = nullptr;
    const TImageBuffer* picture_ = nullptr;
    SaveParams before_;
    bool haveSnapshot_ = false;
    QString fileName_;
    OverwriteQuestion ask_;
    bool settingType_ = false;
    QPushButton* advanced_ = nullptr;
    QPointer<TIOPrevForm> form_;
    std::vector<FileTypeFilter> types_;
};

}  // namespace vtl
