#pragma once
#include "ui/PrintFormBase.h"

class QAction;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace vtl {

// The print preview: a large preview under one tool bar of the settings;
// print prints one page and the window stays open.
class TfPrintForm1 : public TPrintFormBase {
    Q_OBJECT
public:
    TfPrintForm1(QPrinter* printer, const TImageBuffer& picture, QWidget* parent = nullptr);

    QMenuBar* MainMenu = nullptr;
    QAction* PrintItem = nullptr;   // "打印"
    QAction* SetupItem = nullptr;   // "打印设置..."
    QAction* CloseItem = nullptr;   // "关"
    QToolBar* ToolBar1 = nullptr;
    QToolButton* SetupBtn = nullptr;  // hint "打印设置"
    QToolButton* PrintBtn = nullptr;  // hint "打印"
    QToolButton* CloseBtn = nullptr;  // "关"

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void previewResized();
};

}  // namespace vtl
