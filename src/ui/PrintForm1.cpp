/*
 * Builds a maximized print window around controls that the base class provides: margins, size mode
 * and size, position buttons, gamma and the preview box. This class labels those controls, lays
 * them out in a menu bar and a toolbar above the preview, and connects the print, printer setup
 * and close commands to base-class methods. Close rejects the dialog. The preview is redrawn when
 * the program shows the window and again on each resize, through previewResized.
 */
#include "ui/PrintForm1.h"

#include "ui/PrintNumberBox.h"
#include "ui/PrintPreviewBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vtl {

namespace {

// One text serves as the tooltip, the status tip and the accessible name.
void hint(QWidget* w, const QString& text) {
    w->setToolTip(text);
    w->setStatusTip(text);
    w->setAccessibleName(text);
}

}  // namespace

TfPrintForm1::TfPrintForm1(QPrinter* printer, const TImageBuffer& picture, QWidget* parent)
    : TPrintFormBase(printer, picture, parent) {
    setObjectName(QStringLiteral("fPrintForm1"));
    // The margin, size, position, gamma and preview widgets used below are not created in this
    // constructor. makeControls is called first, with the four size-mode names.
    makeControls({QStringLiteral("Normal"), QStringLiteral("Fit to page"), QStringLiteral("Stretch to page"),
                  QStringLiteral("Specified size")});

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    PrintItem = MainMenu->addAction(QStringLiteral("打印"));
    PrintItem->setObjectName(QStringLiteral("PrintItem"));
    SetupItem = MainMenu->addAction(QStringLiteral("打印设置") + QStringLiteral("..."));
    SetupItem->setObjectName(QStringLiteral("SetupItem"));
    CloseItem = MainMenu->addAction(QStringLiteral("关"));
    CloseItem->setObjectName(QStringLiteral("CloseItem"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    hint(MarginLeft, QStringLiteral("左边缘"));
    hint(MarginTop, QStringLiteral("顶边缘"));
    hint(MarginRight, QStringLiteral("右边缘"));
    hint(MarginBottom, QStringLiteral("底边缘"));
    // All seven number boxes get at least 60 pixels of width in the toolbar.
    for (TPrintNumberBox* b : {MarginLeft, MarginTop, MarginRight, MarginBottom, SizeWidth, SizeHeight, Gamma})
        b->setMinimumWidth(60);
    ToolBar1->addWidget(MarginLeft);
    ToolBar1->addWidget(MarginTop);
    ToolBar1->addWidget(MarginRight);
    ToolBar1->addWidget(MarginBottom);
    ToolBar1->addSeparator();
    hint(SizeMode, QStringLiteral("定位/尺寸"));
    ToolBar1->addWidget(SizeMode);
    hint(SizeWidth, QStringLiteral("宽"));
    hint(SizeHeight, QStringLiteral("高"));
    ToolBar1->addWidget(new QLabel(QStringLiteral("宽"), ToolBar1));
    ToolBar1->addWidget(SizeWidth);
    ToolBar1->addWidget(new QLabel(QStringLiteral("高"), ToolBar1));
    ToolBar1->addWidget(SizeHeight);
    ToolBar1->addSeparator();
    // The position buttons are added by id, from 0 to kPrintPositionCount - 1, in that order.
    for (int i = 0; i < kPrintPositionCount; ++i) ToolBar1->addWidget(Positions->button(i));
    ToolBar1->addSeparator();
    hint(Gamma, QStringLiteral("Gamma 校正"));
    ToolBar1->addWidget(Gamma);
    ToolBar1->addSeparator();
    // This makes a named tool button with a text and a hint, and appends it to the toolbar. Setup,
    // Print and Close are added in that order.
    const auto button = [this](const QString& text, const QString& tip, const char* name) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        hint(b, tip);
        ToolBar1->addWidget(b);
        return b;
    };
    SetupBtn = button(QStringLiteral("打印设置"), QStringLiteral("打印设置"), "SetupBtn");
    PrintBtn = button(QStringLiteral("打印"), QStringLiteral("打印"), "PrintBtn");
    CloseBtn = button(QStringLiteral("关"), QStringLiteral("关"), "CloseBtn");

    auto* layout = new QVBoxLayout(this);
    // The menu bar is given to the layout as its menu bar, so it sits above the toolbar and the
    // preview.
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar1);
    // The preview gets stretch 1, so it takes all the height the toolbar leaves.
    layout->addWidget(Preview, 1);

    const auto print = [this] { printPage(); };  // the window stays open
    connect(PrintItem, &QAction::triggered, this, print);
    connect(PrintBtn, &QToolButton::clicked, this, print);
    connect(SetupItem, &QAction::triggered, this, [this] { printerSetup(); });
    connect(SetupBtn, &QToolButton::clicked, this, [this] { printerSetup(); });
    // Both Close and the close button reject the dialog.
    connect(CloseItem, &QAction::triggered, this, &QDialog::reject);
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
    // A change of the preview box's own size also leads to a redraw, through the same size check
    // as a window resize.
    connect(Preview, &TPrintPreviewBox::resized, this, [this] { previewResized(); });
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfPrintForm1::showEvent(QShowEvent* e) {
    TPrintFormBase::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring from
    // minimized. Only the program's own show redraws here.
    if (!e->spontaneous()) redrawPreview();
}

void TfPrintForm1::resizeEvent(QResizeEvent* e) {
    TPrintFormBase::resizeEvent(e);
    // Every window resize goes through previewResized, which skips the redraw for very small
    // windows.
    previewResized();
}

void TfPrintForm1::previewResized() {
    // A window squeezed below 100 x 100 keeps its last preview.
    if (width() >= 100 && height() >= 100) redrawPreview();
}

}  // namespace vtl
