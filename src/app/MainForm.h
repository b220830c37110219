#pragma once
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDockWidget;
class QFrame;
class QLabel;
class QListWidget;
class QMdiArea;
class QMenu;
class QPrinter;
class QProgressBar;
class QSlider;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace vtl {
class THelpWindow;
class Tfrmdicomread;
struct ApplyResult;
struct Operation;
class TOpenImageDialog;
class TSaveImageDialog;
class TMDIChild;
class TThumbnailView;
class WindowLevelTool;

// The main window: a multiple-document frame with the command table.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Documents.
    QMdiArea* mdiArea() const { return mdiArea_; }
    QList<TMDIChild*> documents() const;
    TMDIChild* activeDocument() const;
    TMDIChild* OpenDocument(const QString& fileName, bool isNew);
    // Makes a document window in the client area: named, entered at the end of
    // the document list when `listed` (File > New and Open; Crop and the channel
    // splits are not listed), connected to this window, shown and made active.
    TMDIChild* makeDocumentWindow(const QString& name, bool listed);
    // Saves `doc` under its name; true when a file was written. A name whose
    // type has no writer, or a DICOM name, writes nothing and tells the user.
    bool saveDocument(TMDIChild* doc);
    void selectListEntry(const QString& name);
    int findListEntry(const QString& name) const;  // first equal entry, case ignored; -1 if none
    void setProgress(int percent);

    // The enabling rule, run whenever the active form changes: the active
    // document changes, a document opens or closes, and once at first show.
    void UpdateMenuItems();

    // Command handlers (File, Window, Help).
    void FileNewItemClick();
    void FileOpenItemClick();
    void FileCloseItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void FileExitItemClick();
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowArrangeItemClick();
    void WindowMinimizeItemClick();
    void BarButton1Click();
    void BarButton2Click();
    void BarButton3Click();
    void HelpAboutItemClick();

    // Runs the registered operation that a menu action stands for on the
    // active document: its dialog, if any, then the operation.
    void runCommand(const QString& action);

    // Edit and geometry commands (MainFormEdit.cpp).
    void Undo1Click();
    void CutItemClick();
    void CopyItemClick();
    void PasteItemClick();
    void PastetoRect1Click();
    void Crop1Click();
    void Clear1Click();
    void Unselect1Click();
    void Rotate1Click();
    void Verticalflip1Click();
    void Horizontalflip1Click();
    void Resize1Click();
    void Resample1Click();
    // Effects and colour adjust: the tool bar buttons run the menu commands.
    void Effects1Click();
    void ColorAdjust1Click();

    // Zoom and mouse tools (MainFormView.cpp).
    void ComboBox1Change();
    void TrackBar1Change();
    void SpeedButton5Click();
    void Zoomproperties1Click();

    // Colour commands owned by the main window (MainFormColor.cpp). Enable
    // transparency: the checked action has flipped as it triggered; the active
    // view's alpha display follows the check.
    void EnableTransparency1Click();

    // The image browser (MainFormBrowser.cpp).
    void ShellTreeView1Change();
    void ThumbnailView1BeforeImageDraw(int index);
    void ThumbnailView1MouseDown(int x, int y);
    void ThumbnailView1DblClick();
    void SpeedButton11Click();
    void ListBox1Click();
    // Scanners and cameras (MainFormAcquire.cpp).
    void Selectscanner1Click();
    void Acquire1Click();
    // Printing (MainFormPrint.cpp): printer set-up, the preview window and
    // the print dialog on the active document's picture.
    void Printersetup1Click();
    void PrintPreview1Click();
    void Print1Click();
    // The program's current printer, made on first use.
    QPrinter* printer();

    // Dialogs that commands open; tests may replace them.
    std::function<QString()> openFileNameProvider;                    // empty = cancelled
    std::function<QString(const QString& current)> saveAsNameProvider;  // empty = cancelled

    // Menu items and controls that handlers of other parts reach.
    QAction* FileNewItem = nullptr;
    QAction* Selectscanner1 = nullptr;  // File > select the scanner
    QAction* Acquire1 = nullptr;  // File > acquire from the scanner or camera
    QAction* FileOpenItem = nullptr;
    QAction* FileCloseItem = nullptr;
    QAction* FileSaveItem = nullptr;
    QAction* FileSaveAsItem = nullptr;
    QAction* Printersetup1 = nullptr;  // File > printer set-up
    QAction* PrintPreview1 = nullptr;  // File > print preview
    QAction* Print1 = nullptr;  // File > print
    QAction* FileExitItem = nullptr;
    QAction* Undo1 = nullptr;  // Edit > Undo
    QAction* CutItem = nullptr;
    QAction* CopyItem = nullptr;
    QAction* PasteItem = nullptr;
    QAction* PastetoRect1 = nullptr;  // Edit > paste into the selection
    QAction* Crop1 = nullptr;  // Edit > crop into a new document
    QAction* EnableTransparency1 = nullptr;  // Image > show the alpha channel (checked command)
    QAction* Zoomproperties1 = nullptr;  // Tools > zoom properties
    QAction* Unselect1 = nullptr;  // Edit > remove the selection
    QAction* PasteRect1 = nullptr;  // pop-up menu: paste into the selection
    QMenu* File1 = nullptr;  // the File menu
    QMenu* Edit1 = nullptr;  // the Edit menu
    QMenu* Image1 = nullptr;  // the Image menu
    QMenu* Vistranel1 = nullptr;  // the disabled "&Vistranel" menu
    QMenu* Tools1 = nullptr;  // the Tools menu
    QMenu* Window1 = nullptr;  // the Window menu
    QMenu* Help1 = nullptr;  // the Help menu
    QMenu* PopupMenu1 = nullptr;  // the view's pop-up menu

    QToolBar* SpeedPanel = nullptr;  // the tool bar
    QToolButton* SpeedButton1 = nullptr;  // tool bar: New
    QToolButton* OpenBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CutBtn = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* PasteBtn = nullptr;
    QComboBox* ComboBox1 = nullptr;  // tool bar: the zoom box (percent or "Fit")
    QSlider* TrackBar1 = nullptr;  // tool bar: the zoom slider (tenths of a percent)
    QToolButton* SpeedButton2 = nullptr;  // tool bar: effects
    QToolButton* SpeedButton4 = nullptr;  // tool bar: colour adjust
    QToolButton* SpeedButton5 = nullptr;  // mouse tool: rectangle selection
    QToolButton* SpeedButton8 = nullptr;  // mouse tool: polygon selection
    QToolButton* SpeedButton9 = nullptr;  // mouse tool: ellipse selection
    QToolButton* SpeedButton10 = nullptr;  // mouse tool: magic wand
    QToolButton* SpeedButton6 = nullptr;  // mouse tool: hand (scroll)
    QToolButton* SpeedButton7 = nullptr;  // mouse tool: zoom
    QToolButton* WindowLevelBtn = nullptr;  // the window/level tool (Tools > Window/level tool)
    QToolButton* SpeedButton3 = nullptr;  // tool bar: Undo
    QToolButton* SpeedButton11 = nullptr;  // tool bar: the thumbnail view ("缩微图表")

    QDockWidget* DockPanel1 = nullptr;  // the "Project Control Bar" dock
    QListWidget* ListBox1 = nullptr;  // the document list
    QSplitter* Splitter1 = nullptr;  // folder tree above the document list
    QTreeView* ShellTreeView1 = nullptr;  // the folder tree
    QFrame* Panel2 = nullptr;  // dock panel foot holding ComboBox2
    QComboBox* ComboBox2 = nullptr;  // dock panel foot drop-down
    QFrame* Panel3 = nullptr;  // the thumbnail panel over the documents
    TThumbnailView* ThumbnailView1 = nullptr;  // the thumbnails filling Panel3
    QStatusBar* StatusBar = nullptr;
    QFrame* Panel1 = nullptr;  // the strip holding the progress bar
    QProgressBar* ProgressBar1 = nullptr;  // progress of the running command
    // The file dialogs, made on first use.
    vtl::TOpenImageDialog* OpenImageDialog1 = nullptr;
    vtl::TSaveImageDialog* SaveImageDialog1 = nullptr;

    // DICOM (MainFormDicom.cpp): Tools > window/level tool (checked while on),
    // the window/level dialog, and the frames (Page Down / Page Up).
    QAction* WindowLevelTool1 = nullptr;
    QAction* WindowLevel1 = nullptr;
    QAction* NextFrame1 = nullptr;
    QAction* PrevFrame1 = nullptr;
    void WindowLevel1Click();
    // Re-derives doc's picture under a window: no edit (Modified and the undo
    // store stay). False when its samples cannot be windowed (the status bar says why).
    bool applyWindowTo(TMDIChild* doc, double center, double width);
    void showDicomFrameNumber(int frame);  // 0-based, on the active document
    void updateDicomStatus();
    WindowLevelTool* windowLevelTool() const { return windowLevelTool_; }
    QLabel* pixelReadout() const { return readoutLabel_; }
    QLabel* windowStatus() const { return windowLabel_; }
    QSpinBox* frameBox() const { return frameBox_; }

    // The six mouse-tool buttons, in the order the tool rule tests them.
    QList<QToolButton*> toolButtons() const;
    // Every control governed by the enabling rule ("doc").
    QList<QObject*> documentControls() const;

    THelpWindow* helpWindow();
    // The hidden DICOM reader window, made at start-up (or on first use).
    Tfrmdicomread* dicomReader();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildDockPanel();
    void buildClientArea();
    void buildStatusArea();
    void buildBrowser();  // the folder tree's model and the thumbnail view (MainFormBrowser.cpp)
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                     void (TMainForm::*handler)(), bool doc, const QKeySequence& shortcut = {});
    // `spoken`: the accessible name, the command's Chinese caption.
    QToolButton* addButton(const QString& name, const QString& hint, const QString& spoken,
                           void (TMainForm::*handler)(), bool doc);
    void run(void (TMainForm::*handler)());  // the application's default handler around a command
    void runGuarded(const std::function<void()>& f);  // the same around any callable
    // Picture operations through the registry (MainFormEdit.cpp).
    void connectOperations();
    void connectColorCommands();  // the colour dialogs and the transparency check (MainFormColor.cpp)
    void operationDone(TMDIChild* from, const vtl::Operation& op, vtl::ApplyResult& r);
    void toolButtonClicked(QToolButton* b);
    void documentClosed(TMDIChild* doc);
    void tileHorizontally();
    void HintToStatusBar(const QString& hint);
    THelpWindow* openHelp();
    // File dialogs and the DICOM path (MainFormFiles.cpp).
    QString runOpenDialog();
    QString runSaveDialog(TMDIChild* doc);
    // Runs the DICOM reader on fileName; whether it gave a picture. Throws
    // ImageError, and DicomDecodeError for compressed data it cannot decode.
    bool loadDicom(const QString& fileName);
    // Fills doc from what loadDicom left in the reader.
    void showDicomIn(TMDIChild* doc, bool picture);
    void refuseDicomSave();
    void setupDicomTools();
    void watchDicomView(TMDIChild* doc);
    void stepDicomFrame(int by);
    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();

    QMdiArea* mdiArea_ = nullptr;
    QList<QObject*> docControls_;
    QPointer<THelpWindow> help_;
    Tfrmdicomread* dicomReader_ = nullptr;
    WindowLevelTool* windowLevelTool_ = nullptr;
    QLabel* readoutLabel_ = nullptr;
    QLabel* windowLabel_ = nullptr;
    QSpinBox* frameBox_ = nullptr;
    bool updating_ = false;
    bool shownOnce_ = false;
    std::shared_ptr<QPrinter> printer_;  // shared_ptr: deleted where QPrinter is known
};

}  // namespace vtl
