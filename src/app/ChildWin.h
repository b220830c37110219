#pragma once
#include <QMdiSubWindow>

class QPlainTextEdit;
class QFrame;
class TImageView;

// An image document: one open picture in its own child window.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIChild(QWidget* parent = nullptr);

    // The document's name: the path it was opened from, or "New<n>.jpg".
    QString name() const { return windowTitle(); }
    void setName(const QString& n) { setWindowTitle(n); }

    QFrame* Panel1 = nullptr;       // information panel, shown for DICOM documents
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* Panel2 = nullptr;
    TImageView* ImageView1 = nullptr;
    bool Modified = false;
    // Set when the close was already agreed (program exit asks every document first).
    bool closeApproved = false;

    // Whether the document may close; asks to save a modified document.
    bool FormCloseQuery();
    // Size of the client area (the content widget), as opposed to the frame.
    QSize clientSize() const;
    void setClientSize(QSize s);

signals:
    void documentClosed(TMDIChild* doc);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ImageView1ImageChange();
    void ImageView1Progress(int percent);
    void FormActivate();
    QWidget* content_ = nullptr;
};
