#pragma once
#include <QFileDialog>

#include <cstdint>

class QLabel;

namespace vtl {

class TPreviewPane;

// The open dialog (OpenImageDialog1): Qt's own file dialog with the program's
// filter list, a preview of the selected file and no places bar.
class TOpenImageDialog : public QFileDialog {
    Q_OBJECT
public:
    // Files beyond this are not previewed: the preview decodes in the GUI
    // thread, and a huge TIFF would freeze the dialog while the user browses.
    static constexpr std::int64_t kMaxPreviewFileBytes = std::int64_t{48} << 20;

    explicit TOpenImageDialog(QWidget* parent = nullptr);

    // Runs the dialog; true when the user chose a file.
    bool Execute();
    // The chosen file after a successful run.
    QString FileName() const { return fileName_; }

    // The preview of a file, as when it is selected in the list.
    void showPreviewOf(const QString& path);
    QString previewText() const;
    const TPreviewPane* previewPane() const { return pane_; }

private:
    TPreviewPane* pane_ = nullptr;
    QLabel* info_ = nullptr;
    QString fileName_;
};

}  // namespace vtl
