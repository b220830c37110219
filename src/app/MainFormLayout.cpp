// Building the main window: the command table, the tool bar, the client area,
// the dock panel and the status area.
#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/AboutBox.h"
#include "app/AppGlobals.h"
#include "app/Artwork.h"
#include "app/ChildWin.h"
#include "dicom/gui/DicomReadForm.h"
#include "app/FileMenuStrip.h"
#include "app/HelpWindow.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ImageProc.h"
#include "imageproc/Operation.h"
#include "ui/OperationRunner.h"
#include "view/ImageView.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/gui/Metafile.h"
#include "app/ToolIcons.h"

namespace vtl {

namespace {

// Wide enough for the zoom values the slider reaches ("1191.4", "2000") beside the
// arrow: the designed 57 pixels hold only four digits in most fonts.
int zoomBoxWidth(const QComboBox* box) {
    // initFrom copies the box's state, font and palette into the option, and editable is forced on
    // so the style sizes the frame for an edit field, matching the setEditable(true) that runs
    // before the width is set.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = true;
    const QFontMetrics fm = box->fontMetrics();
    // The line edit's own margins and frame are not in the combo box's contents size.
    const QSize text(fm.horizontalAdvance(QStringLiteral("2000.0")) + 8, fm.height());
    // sizeFromContents adds the arrow and frame to the text size; std::max keeps the designed 57
    // as a floor, so a style returning 50 still gives 57 and one returning 80 gives 80.
    return std::max(57, box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, box).width());
}

}  // namespace

// Creates a command owned by the form, appends it to menu and returns it so callers can keep it in
// a member; the order of calls is the order of items. A null handler leaves the action
// unconnected. With a handler, the triggered lambda captures the member pointer and dispatches
// through run, and the connection ends with this. doc=true adds the action to docControls_, which
// also receives the tool bar controls created with doc set.
QAction* TMainForm::addItem(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                            void (TMainForm::*handler)(), bool doc, const QKeySequence& shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(hint);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    // The context object is this, so the lambda is dropped when the form is destroyed and never
    // runs a handler on a dead form.
    if (handler) connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
    if (doc) docControls_.push_back(a);
    menu->addAction(a);
    return a;
}

// Builds every menu in display order, since addItem and addSeparator only append. The members that
// keep returned actions (FileSaveItem, CutItem, and so on) are the ones later code changes; table
// rows and most Tools items are not stored.
void TMainForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Main Menu"));
    bar->setAccessibleName(QStringLiteral("Main Menu"));

    // File1 is a TSideStripMenu built with artwork::fileMenuBars(); after that it is added to the
    // bar and filled through addItem like the plain menus.
    File1 = new TSideStripMenu(QStringLiteral("&F文件"), artwork::fileMenuBars(), this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setStatusTip(QStringLiteral("File related commands"));
    bar->addMenu(File1);
    // In this menu only FileNewItem, FileOpenItem, Printersetup1 and FileExitItem pass doc=false
    // and stay out of docControls_; the other seven pass true.
    FileNewItem = addItem(File1, QStringLiteral("FileNewItem"), QStringLiteral("&N新建"), QStringLiteral("Create a new file"),
                          &TMainForm::FileNewItemClick, false, QKeySequence(QStringLiteral("Ctrl+N")));
    File1->addSeparator();
    Selectscanner1 = addItem(File1, QStringLiteral("Selectscanner1"), QStringLiteral("&L设置影像获取器"),
                             QStringLiteral("L设置影像获取器"), &TMainForm::Selectscanner1Click, true);
    Acquire1 = addItem(File1, QStringLiteral("Acquire1"), QStringLiteral("&A获取影像"), QStringLiteral("A获取影像"), &TMainForm::Acquire1Click, true);
    File1->addSeparator();
    FileOpenItem = addItem(File1, QStringLiteral("FileOpenItem"), QStringLiteral("&O打开"), QStringLiteral("Open an existing file"),
                           &TMainForm::FileOpenItemClick, false, QKeySequence(QStringLiteral("Ctrl+O")));
    FileCloseItem = addItem(File1, QStringLiteral("FileCloseItem"), QStringLiteral("&C关闭"), QStringLiteral("Close current file"),
                            &TMainForm::FileCloseItemClick, true);
    FileSaveItem = addItem(File1, QStringLiteral("FileSaveItem"), QStringLiteral("&S保存"), QStringLiteral("Save current file"),
                           &TMainForm::FileSaveItemClick, true, QKeySequence(QStringLiteral("Ctrl+S")));
    FileSaveAsItem = addItem(File1, QStringLiteral("FileSaveAsItem"), QStringLiteral("&A另存为..."),
                             QStringLiteral("Save current file as..."), &TMainForm::FileSaveAsItemClick, true);
    File1->addSeparator();
    Printersetup1 = addItem(File1, QStringLiteral("Printersetup1"), QStringLiteral("打印设置"), QStringLiteral("打印设置"), &TMainForm::Printersetup1Click, false);
    PrintPreview1 = addItem(File1, QStringLiteral("PrintPreview1"), QStringLiteral("预览..."), QStringLiteral("预览"), &TMainForm::PrintPreview1Click, true);
    Print1 = addItem(File1, QStringLiteral("Print1"), QStringLiteral("&P打印..."), QStringLiteral("P打印"), &TMainForm::Print1Click, true);
    File1->addSeparator();
    FileExitItem = addItem(File1, QStringLiteral("FileExitItem"), QStringLiteral("&x退出"), QStringLiteral("Exit the application"),
                           &TMainForm::FileExitItemClick, false, QKeySequence(QStringLiteral("Alt+F4")));

    Edit1 = bar->addMenu(QStringLiteral("&E编辑"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Undo1 and the other Edit items get no handler here. The tool bar's undo, cut, copy and paste
    // buttons connect to their handlers directly. CutItem, CopyItem and PasteItem are also reused
    // as entries of PopupMenu1.
    Undo1 = addItem(Edit1, QStringLiteral("Undo1"), QStringLiteral("&U取消"), QStringLiteral("U取消"), nullptr, true);
    Edit1->addSeparator();
    CutItem = addItem(Edit1, QStringLiteral("CutItem"), QStringLiteral("&t剪切"), QStringLiteral("Cut to clipboard"),
                      nullptr, true, QKeySequence(QStringLiteral("Ctrl+X")));
    CopyItem = addItem(Edit1, QStringLiteral("CopyItem"), QStringLiteral("&C复制"), QStringLiteral("Copy to clipboard"),
                       nullptr, true, QKeySequence(QStringLiteral("Ctrl+C")));
    PasteItem = addItem(Edit1, QStringLiteral("PasteItem"), QStringLiteral("&P粘贴"), QStringLiteral("Paste from clipboard"),
                        nullptr, true, QKeySequence(QStringLiteral("Ctrl+V")));
    PastetoRect1 = addItem(Edit1, QStringLiteral("PastetoRect1"), QStringLiteral("&R粘贴到选区"), QStringLiteral("R粘贴到选区"),
                           nullptr, true);
    Edit1->addSeparator();
    Crop1 = addItem(Edit1, QStringLiteral("Crop1"), QStringLiteral("修剪"), QStringLiteral("修剪"), nullptr, true);

    Image1 = bar->addMenu(QStringLiteral("&I图像"));
    Image1->setObjectName(QStringLiteral("Image1"));
    // One table row: ASCII object name, UTF-8 caption, optional handler and whether a separator
    // goes before the item. All rows pass doc=true in the loop below.
    struct Item { const char* name; const char* caption; void (TMainForm::*handler)(); bool sepBefore; };
    // Commands of later parts are in the table with their enabling; their
    // handlers are connected when those parts land.
    const Item imageItems[] = {
        {"ColorAdjust1", "&A调整色彩...", nullptr, false}, {"Histogram1", "&H直方图", nullptr, false},
        {"Background1", "&B背景", nullptr, false},         {"Calccolornumber1", "计算图像颜色数", nullptr, false},
        {"Negative1", "&N底片", nullptr, true},            {"Grayscale1", "&G灰阶", nullptr, false},
        {"Reducecolors1", "减色", nullptr, false},         {"ConverttoBW1", "转为黑白图", nullptr, false},
        {"ConverttoTruecolor1", "转换为真彩(着色)", nullptr, false}, {"GetHSVchannels1", "HSV通道", nullptr, false},
        {"GetRGBchannels1", "RGB通道 ", nullptr, false},   {"Edgedetection1", "探测边缘", nullptr, false},
        {"Resize1", "&R调整大小", nullptr, true}, {"Resample1", "&s复制图", nullptr, false},
        {"Clear1", "&C清除", nullptr, false},
    };
    // sepBefore puts separators ahead of Negative1 and Resize1 only; the actions are not stored in
    // members.
    for (const Item& it : imageItems) {
        if (it.sepBefore) Image1->addSeparator();
        const QString caption = QString::fromUtf8(it.caption);
        // The hint is the caption without '&' and "...": "&A调整色彩..." gives "A调整色彩". A trailing
        // space, as in "RGB通道 ", is kept.
        QString hint = caption;
        hint.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        // Names are plain ASCII, so fromLatin1 is enough for them; the caption above needs
        // fromUtf8 for its Chinese text.
        addItem(Image1, QString::fromLatin1(it.name), caption, hint, it.handler, true);
    }
    Image1->addSeparator();
    EnableTransparency1 = addItem(Image1, QStringLiteral("EnableTransparency1"), QStringLiteral("透明化"),
                                  QStringLiteral("透明化"), nullptr, true);
    // Checkable gives the item an on/off mark; it is created unchecked.
    EnableTransparency1->setCheckable(true);

    Vistranel1 = bar->addMenu(QStringLiteral("&Vistranel"));
    Vistranel1->setObjectName(QStringLiteral("Vistranel1"));
    Vistranel1->menuAction()->setEnabled(false);  // permanently disabled, no items

    Tools1 = bar->addMenu(QStringLiteral("&T工具"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    // Of the Tools items, only Zoomproperties1 has a handler and a member; the other five are
    // document commands with no connection.
    addItem(Tools1, QStringLiteral("Effects1"), QStringLiteral("&E特效..."), QStringLiteral("E特效"), nullptr, true);
    Tools1->addSeparator();
    addItem(Tools1, QStringLiteral("Rotate1"), QStringLiteral("&R旋转"), QStringLiteral("R旋转"), nullptr, true);
    addItem(Tools1, QStringLiteral("Verticalflip1"), QStringLiteral("&V垂直翻转"), QStringLiteral("V垂直翻转"),
            nullptr, true);
    addItem(Tools1, QStringLiteral("Horizontalflip1"), QStringLiteral("&H水平翻转"), QStringLiteral("H水平翻转"),
            nullptr, true);
    addItem(Tools1, QStringLiteral("Merge1"), QStringLiteral("&M合并图像..."), QStringLiteral("M合并图像"), nullptr, true);
    addItem(Tools1, QStringLiteral("Hiddentext1"), QStringLiteral("H&i隐含文本..."), QStringLiteral("Hi隐含文本"), nullptr, true);
    Tools1->addSeparator();
    Zoomproperties1 = addItem(Tools1, QStringLiteral("Zoomproperties1"), QStringLiteral("Z缩放属性..."), QStringLiteral("Z缩放属性"),
                              &TMainForm::Zoomproperties1Click, true);

    Window1 = bar->addMenu(QStringLiteral("&W窗体"));
    Window1->setObjectName(QStringLiteral("Window1"));
    Window1->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
    // The four Window commands are doc=true, like the document commands.
    addItem(Window1, QStringLiteral("WindowCascadeItem"), QStringLiteral("&C串排"), QStringLiteral("Arrange windows to overlap"),
            &TMainForm::WindowCascadeItemClick, true);
    addItem(Window1, QStringLiteral("WindowTileItem"), QStringLiteral("&T铺满"), QStringLiteral("Arrange windows without overlap"),
            &TMainForm::WindowTileItemClick, true);
    addItem(Window1, QStringLiteral("WindowArrangeItem"), QStringLiteral("&A图标排列"),
            QStringLiteral("Arrange window icons at bottom of main window"), &TMainForm::WindowArrangeItemClick, true);
    addItem(Window1, QStringLiteral("WindowMinimizeItem"), QStringLiteral("&M全部最小化"), QStringLiteral("Minimize all windows"),
            &TMainForm::WindowMinimizeItemClick, true);

    Help1 = bar->addMenu(QStringLiteral("&H帮助"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    // All Help items are doc=false, so they do not belong to docControls_.
    addItem(Help1, QStringLiteral("BarButton1"), QStringLiteral("Vistranel 帮助"), QStringLiteral("Vistranel 帮助"),
            &TMainForm::BarButton1Click, false);
    addItem(Help1, QStringLiteral("BarButton2"), QStringLiteral("帮助索引"), QStringLiteral("帮助索引"), &TMainForm::BarButton2Click, false);
    addItem(Help1, QStringLiteral("BarButton3"), QStringLiteral("帮助目录"), QStringLiteral("帮助目录"), &TMainForm::BarButton3Click, false);
    Help1->addSeparator();
    addItem(Help1, QStringLiteral("HelpAboutItem"), QStringLiteral("&A关于"), QStringLiteral("A关于"), &TMainForm::HelpAboutItemClick, false);

    // Defined beside the menu bar; nothing opens it.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Added with addAction, not addItem: Unselect1 and PasteRect1 get no status tip and do not
    // join docControls_.
    Unselect1 = PopupMenu1->addAction(QStringLiteral("&Unselect"));
    Unselect1->setObjectName(QStringLiteral("Unselect1"));
    connect(Unselect1, &QAction::triggered, this, [this] { run(&TMainForm::Unselect1Click); });
    PopupMenu1->addSeparator();
    // These are the Edit menu's own QAction objects, not copies. A change to their enabled state
    // appears in both menus.
    PopupMenu1->addAction(CutItem);
    PopupMenu1->addAction(CopyItem);
    PopupMenu1->addAction(PasteItem);
    // PasteRect1 is a separate action from PastetoRect1 but runs the same handler. Its enabled
    // state does not follow PastetoRect1's, and the loop below does not disable it.
    PasteRect1 = PopupMenu1->addAction(QStringLiteral("P&aste Rect"));
    PasteRect1->setObjectName(QStringLiteral("PasteRect1"));
    connect(PasteRect1, &QAction::triggered, this, [this] { run(&TMainForm::PastetoRect1Click); });

    // Initial states before the enabling rule first runs.
    for (QAction* a : {FileSaveItem, FileSaveAsItem, CutItem, CopyItem, PasteItem, PastetoRect1}) a->setEnabled(false);
}

// Creates a flat 25×25 button and appends it to SpeedPanel, so call order is left-to-right order.
// A hint "X|Y" gives tool tip X and status text Y; "New|" gives "New" and empty status text. A
// hint without '|', such as "Window/level tool", is used for both.
QToolButton* TMainForm::addButton(const QString& name, const QString& hint, const QString& spoken,
                                  void (TMainForm::*handler)(), bool doc) {
    auto* b = new QToolButton(SpeedPanel);
    b->setObjectName(name);
    b->setAutoRaise(true);  // flat
    b->setFixedSize(25, 25);
    // "X|": X is the tool tip, the status bar text is empty.
    const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
    b->setToolTip(shortHint);
    b->setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint);
    // A screen reader says the command's Chinese name; the hint describes it.
    b->setAccessibleName(spoken);
    b->setAccessibleDescription(shortHint);
    // The icon is looked up by the object name, so renaming a button changes which icon it asks
    // for.
    b->setIcon(toolIcon(name));
    if (handler) connect(b, &QToolButton::clicked, this, [this, handler] { run(handler); });
    if (doc) docControls_.push_back(b);
    SpeedPanel->addWidget(b);
    return b;
}

// Fills SpeedPanel left to right in statement order. Of the widgets made here, only SaveBtn,
// CutBtn, CopyBtn, PasteBtn and the two zoom controls are document-dependent and enabled from the
// start.
void TMainForm::buildToolBar() {
    SpeedPanel = addToolBar(QStringLiteral("SpeedPanel"));
    SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
    SpeedPanel->setMovable(false);
    // A fixed 30-pixel strip holds the 25-pixel buttons; it cannot be moved.
    SpeedPanel->setFixedHeight(30);
    SpeedPanel->setIconSize(QSize(16, 16));
    SpeedButton1 = addButton(QStringLiteral("SpeedButton1"), QStringLiteral("New|"), QStringLiteral("新建"),
                             &TMainForm::FileNewItemClick, false);
    OpenBtn = addButton(QStringLiteral("OpenBtn"), QStringLiteral("Open|"), QStringLiteral("打开"),
                        &TMainForm::FileOpenItemClick, false);
    SaveBtn = addButton(QStringLiteral("SaveBtn"), QStringLiteral("Save|"), QStringLiteral("保存"),
                        &TMainForm::FileSaveItemClick, true);
    SpeedPanel->addSeparator();
    CutBtn = addButton(QStringLiteral("CutBtn"), QStringLiteral("Cut|"), QStringLiteral("剪切"),
                       &TMainForm::CutItemClick, true);
    CopyBtn = addButton(QStringLiteral("CopyBtn"), QStringLiteral("Copy|"), QStringLiteral("复制"),
                        &TMainForm::CopyItemClick, true);
    PasteBtn = addButton(QStringLiteral("PasteBtn"), QStringLiteral("Paste|"), QStringLiteral("粘贴"),
                         &TMainForm::PasteItemClick, true);
    SpeedPanel->addSeparator();

    ComboBox1 = new QComboBox(SpeedPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("缩放比例"));
    ComboBox1->setAccessibleDescription(QStringLiteral("Zoom"));
    ComboBox1->setEditable(true);
    // On Linux a combo box reports its text as its name; the edit carries the name itself.
    ComboBox1->lineEdit()->setAccessibleName(ComboBox1->accessibleName());
    // NoInsert keeps typed values out of the list, so the item list stays the fixed set below.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // The width is measured from "2000.0", not from the items, so adding the items afterwards does
    // not change it.
    ComboBox1->setFixedWidth(zoomBoxWidth(ComboBox1));
    // "Fit" is compared literally in ComboBox1Change; the other items are percentages. "100"
    // becomes slider position 1000 and zoom 100.
    ComboBox1->addItems({QStringLiteral("Fit"), QStringLiteral("25"), QStringLiteral("33"), QStringLiteral("50"),
                         QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400"),
                         QStringLiteral("600"), QStringLiteral("1600")});
    ComboBox1->setToolTip(QStringLiteral("Zoom"));
    ComboBox1->setStatusTip(QString());
    // Only the user's edits and choices run the zoom-box rule; the program
    // writes the text with signals blocked.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { run(&TMainForm::ComboBox1Change); });
    SpeedPanel->addWidget(ComboBox1);
    // The "%" label is a separate tool bar widget outside the fixed box width. It is not in
    // docControls_.
    auto* percent = new QLabel(QStringLiteral("%"), SpeedPanel);
    percent->setBuddy(ComboBox1);
    SpeedPanel->addWidget(percent);
    // Only the box joins docControls_, not its label.
    docControls_.push_back(ComboBox1);

    TrackBar1 = new QSlider(Qt::Horizontal, SpeedPanel);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setAccessibleName(QStringLiteral("缩放滑块"));
    TrackBar1->setAccessibleDescription(QStringLiteral("Zoom"));
    TrackBar1->setFixedWidth(113);
    // The slider value is zoom × 10, so 1…20000 spans zoom 0.1 to 2000. Ticks every 1000 mark
    // steps of 100 %.
    TrackBar1->setRange(1, 20000);
    TrackBar1->setTickInterval(1000);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    // Set before the connection below, so building the bar runs no zoom handler.
    TrackBar1->setValue(1);
    TrackBar1->setToolTip(QStringLiteral("Zoom"));
    TrackBar1->setStatusTip(QString());
    // valueChanged fires for drags and also when ComboBox1Change or its Fit branch calls setValue
    // with a new value. TrackBar1Change then writes the box text with the box's signals blocked,
    // so the two controls do not loop.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { run(&TMainForm::TrackBar1Change); });
    SpeedPanel->addWidget(TrackBar1);
    docControls_.push_back(TrackBar1);
    SpeedPanel->addSeparator();

    SpeedButton2 = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("Effects|"), QStringLiteral("特效"),
                             &TMainForm::Effects1Click, true);
    SpeedButton4 = addButton(QStringLiteral("SpeedButton4"), QStringLiteral("Color Adjust|"), QStringLiteral("调整色彩"),
                             &TMainForm::ColorAdjust1Click, true);
    SpeedButton5 = addButton(QStringLiteral("SpeedButton5"), QStringLiteral("Select|"), QStringLiteral("矩形选区"),
                             nullptr, true);
    SpeedButton8 = addButton(QStringLiteral("SpeedButton8"), QStringLiteral("Select|"), QStringLiteral("多边形选区"),
                             nullptr, false);
    SpeedButton9 = addButton(QStringLiteral("SpeedButton9"), QStringLiteral("Select|"), QStringLiteral("椭圆选区"),
                             nullptr, false);
    SpeedButton10 = addButton(QStringLiteral("SpeedButton10"), QStringLiteral("Magic Wand|"), QStringLiteral("魔术棒"),
                              nullptr, false);
    SpeedPanel->addSeparator();
    SpeedButton6 = addButton(QStringLiteral("SpeedButton6"), QStringLiteral("Hand|"), QStringLiteral("手形工具"),
                             nullptr, true);
    SpeedButton7 = addButton(QStringLiteral("SpeedButton7"), QStringLiteral("Zoom|"), QStringLiteral("缩放工具"),
                             nullptr, true);
    // Beside the picture tools but outside their group: it works in front of
    // them, on DICOM pictures only. Its action comes with the DICOM tools.
    WindowLevelBtn = addButton(QStringLiteral("WindowLevelBtn"), QStringLiteral("Window/level tool"),
                               QStringLiteral("窗宽窗位工具"), nullptr, false);
    // Only the six buttons from toolButtons become checkable and grouped; WindowLevelBtn stays an
    // ordinary button. Qt toggles a checkable button before it emits clicked, so toolButtonClicked
    // sees the new state.
    for (QToolButton* b : toolButtons()) {
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, b] { toolButtonClicked(b); });
    }
    // setChecked emits no clicked signal, so the select tool starts down without SpeedButton5Click
    // running.
    SpeedButton5->setChecked(true);
    SpeedPanel->addSeparator();
    SpeedButton3 = addButton(QStringLiteral("SpeedButton3"), QStringLiteral("Undo|"), QStringLiteral("取消"),
                             &TMainForm::Undo1Click, true);
    SpeedPanel->addSeparator();
    // The hint has no '|', so "缩微图表" is both the tool tip and the status text.
    SpeedButton11 = addButton(QStringLiteral("SpeedButton11"), QStringLiteral("缩微图表"), QStringLiteral("缩微图表"),
                              &TMainForm::SpeedButton11Click,
                              false);

    // These four start disabled even though their doc flags are set; the menu's Save and Edit
    // actions start the same way.
    for (QToolButton* b : {SaveBtn, CutBtn, CopyBtn, PasteBtn}) b->setEnabled(false);
}

// The same six buttons, in the same order, as the table in SpeedButton5Click. The members must
// already exist, so this is only valid after buildToolBar.
QList<QToolButton*> TMainForm::toolButtons() const {
    return {SpeedButton5, SpeedButton8, SpeedButton9, SpeedButton6, SpeedButton7, SpeedButton10};
}

// Raises every other group button, then runs SpeedButton5Click, which applies the first checked
// button it finds. If b was clicked up, none is checked, and SpeedButton5Click hides the selection
// outline.
void TMainForm::toolButtonClicked(QToolButton* b) {
    // One group in which at most one is down; clicking the down one raises it.
    for (QToolButton* other : toolButtons())
        if (other != b) other->setChecked(false);
    run(&TMainForm::SpeedButton5Click);
}

// A nested QMainWindow with the Qt::Widget flag serves as a child widget that can hold dock
// widgets. It becomes the central widget, and buildDockPanel and buildStatusArea find it through
// centralWidget(), so this must run before both.
void TMainForm::buildClientArea() {
    // The dock panel docks into its own site beside the client area, below the tool bar.
    auto* host = new QMainWindow(nullptr);
    host->setObjectName(QStringLiteral("DockSite1"));
    host->setWindowFlags(Qt::Widget);
    // Only AnimatedDocks is set, which drops QMainWindow's default tabbed docking.
    host->setDockOptions(QMainWindow::AnimatedDocks);

    auto* client = new QWidget(host);
    // Both the MDI area and Panel3 go into grid cell (0,0). The later sibling, Panel3, is drawn on
    // top when shown.
    auto* stack = new QGridLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);
    mdiArea_ = new QMdiArea(client);
    mdiArea_->setObjectName(QStringLiteral("ClientArea"));
    mdiArea_->setAccessibleName(QStringLiteral("文档窗口"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Image2's picture as the window brush: the empty client area shows it tiled.
    mdiArea_->setBackground(QBrush(QPixmap::fromImage(artwork::clientTile())));
    stack->addWidget(mdiArea_, 0, 0);

    // The thumbnail panel lies over the documents; hidden at start.
    Panel3 = new QFrame(client);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAccessibleName(QStringLiteral("缩微图表面板"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Filling its background keeps the documents underneath from showing through the thumbnail
    // panel.
    Panel3->setAutoFillBackground(true);
    stack->addWidget(Panel3, 0, 0);
    Panel3->hide();

    host->setCentralWidget(client);
    setCentralWidget(host);
}

void TMainForm::buildDockPanel() {
    // Casts centralWidget() to the host; this works only between buildClientArea and
    // buildStatusArea, which replaces the central widget.
    auto* host = qobject_cast<QMainWindow*>(centralWidget());
    DockPanel1 = new QDockWidget(QStringLiteral("Project Control Bar"), host);
    DockPanel1->setObjectName(QStringLiteral("DockPanel1"));
    // The panel can float, close and move, but only to the left or right side of the host.
    DockPanel1->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable |
                            QDockWidget::DockWidgetMovable);
    DockPanel1->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* panel = new QWidget(DockPanel1);
    // The fixed width sets the dock's width; the splitter and Panel2 fill it.
    panel->setFixedWidth(169);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Vertical, panel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(128,128,128); }"));
    ListBox1 = new QListWidget(Splitter1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("文档列表"));
    ListBox1->setToolTip(QStringLiteral("打开的文档; 单击一项把它的窗体放到最前"));
    ShellTreeView1 = new QTreeView(Splitter1);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setAccessibleName(QStringLiteral("文件夹"));
    ShellTreeView1->setToolTip(QStringLiteral("选择文件夹以显示其中图像的缩微图"));
    ShellTreeView1->setHeaderHidden(true);
    Splitter1->addWidget(ListBox1);
    Splitter1->addWidget(ShellTreeView1);
    // An initial split of about 129:400 between the document list and the folder tree.
    // setCollapsible(0, false) keeps the list from being dragged to zero, while the tree can still
    // collapse.
    Splitter1->setSizes({129, 400});
    Splitter1->setCollapsible(0, false);
    col->addWidget(Splitter1, 1);

    Panel2 = new QFrame(panel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(4, 8, 4, 8);
    ComboBox2 = new QComboBox(Panel2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setAccessibleName(QStringLiteral("项目"));
    ComboBox2->setToolTip(QStringLiteral("项目"));
    p2->addWidget(ComboBox2);
    col->addWidget(Panel2);
    DockPanel1->setWidget(panel);
    // Docked in the host's left area, not the form's own, so it sits beside the client area under
    // the tool bar.
    host->addDockWidget(Qt::LeftDockWidgetArea, DockPanel1);

    // Clicking an entry brings its document to the front.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { run(&TMainForm::ListBox1Click); });
}

// Wraps the host and a bottom strip in a new central widget. It reads centralWidget() as the host,
// so it must run after buildDockPanel, which needs that same cast to succeed.
void TMainForm::buildStatusArea() {
    // Status bar (23 pixels) above the progress strip (6 pixels), both under the client area.
    auto* host = qobject_cast<QMainWindow*>(centralWidget());
    auto* bottom = new QWidget(this);
    auto* col = new QVBoxLayout(bottom);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    StatusBar = new QStatusBar(bottom);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(23);
    // No size grip, so the 23-pixel bar shows no resize corner.
    StatusBar->setSizeGripEnabled(false);
    col->addWidget(StatusBar);
    Panel1 = new QFrame(bottom);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(6);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("进度"));
    // Range 0–100 with text hidden; the 6-pixel strip shows only the bar.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedSize(377, 6);
    row->addWidget(ProgressBar1);
    // The stretch keeps the 377-pixel bar at the left edge when the window widens.
    row->addStretch(1);
    col->addWidget(Panel1);

    auto* wrapper = new QWidget(this);
    auto* wcol = new QVBoxLayout(wrapper);
    wcol->setContentsMargins(0, 0, 0, 0);
    wcol->setSpacing(0);
    // The host is moved into wrapper before wrapper replaces it as the form's central widget, and
    // takes the stretch so the bottom strip keeps its fixed height.
    host->setParent(wrapper);
    wcol->addWidget(host, 1);
    wcol->addWidget(bottom);
    setCentralWidget(wrapper);
}

}  // namespace vtl
