#pragma once
#include <QMdiSubWindow>
#include <functional>

class QPlainTextEdit;
class QFrame;

namespace vtl {
class TImageView;

// An image document: one open picture in its own child window. It knows
// nothing of the main window: it raises signals, and saving goes through the
// hook its owner installs.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIChild(QWidget* parent = nullptr);

    // The document's name: the path it was opened from, or "New<n>.jpg".
    QString name() const { return windowTitle(); }
    void setName(const QString& n) { setWindowTitle(n); }

    QFrame* Panel1 = nullptr;       // information panel, shown for DICOM documents only
    QPlainTextEdit* Memo1 = nullptr;  // the DICOM tag listing
    QFrame* Panel2 = nullptr;  // foot of the information panel
    TImageView* ImageView1 = nullptr;  // the picture view
    bool Modified = false;
    // Set when the close was already agreed (program exit asks every document first).
    bool closeApproved = false;

    // Saves this document; true when a file was written. Installed by the main
    // window. Unset, nothing can be saved, so "Yes" keeps the document open.
    std::function<bool(TMDIChild*)> saveHandler;

    // Whether the document may close; asks to save a modified document, and
    // refuses when the save wrote nothing (the edits would be lost).
    bool FormCloseQuery();
    // Size of the client area (the content widget), as opposed to the frame.
    QSize clientSize() const;
    void setClientSize(QSize s);

signals:
    // The picture changed; canUndo tells whether the change can be undone.
    void imageChanged(bool canUndo);
    void progress(int percent);
    // The window is about to become the active document.
    void activated();
    void documentClosed(TMDIChild* doc);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ImageView1ImageChange();
    QWidget* content_ = nullptr;
};

}  // namespace vtl
