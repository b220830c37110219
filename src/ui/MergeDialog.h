#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Document.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QSlider;

namespace vtl {

// The open documents, each with its window caption, in child-window order.
using OpenDocumentList = std::vector<std::pair<QString, std::shared_ptr<Document>>>;
// The main window tells the merge dialog where its documents are (the dialogs
// sit below the main window and cannot ask it).
void setOpenDocumentsProvider(std::function<OpenDocumentList()> provider);

// The merge dialog: which open document to merge in, and how much of the
// active one to keep. Lives for the whole run; the track bar keeps its place.
class TfMergeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfMergeDialog(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;  // "源图 ": the partner's list
    QListWidget* ListBox1 = nullptr;  // the open documents by file name
    QGroupBox* GroupBox2 = nullptr;  // "合并率 50% ": the share, captioned with it
    QSlider* TrackBar1 = nullptr;  // 0 at the top .. 100; the share is 100 - position
    QPushButton* OKBtn = nullptr;  // "合并"
    QPushButton* CancelBtn = nullptr;  // "放弃"

    // The active document's share of the result, 0..100.
    int percent() const;
    // The document of the selected line; null with no line selected.
    std::shared_ptr<Document> chosenDocument() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillList();
    void TrackBar1Change();

    // Weak: a document closed meanwhile is not kept alive by the list.
    std::vector<std::weak_ptr<Document>> documents_;
};

}  // namespace vtl
