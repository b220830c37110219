#pragma once
#include <QDialog>
#include <functional>

#include "core/ImageBuffer.h"
#include "print/PrintSettings.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPrinter;

namespace vtl {

class TPrintNumberBox;
class TPrintPreviewBox;

// What the print dialog and the preview window share: the printer and the
// picture, the settings read from their controls, the preview and printing.
class TPrintFormBase : public QDialog {
    Q_OBJECT
public:
    TPrintFormBase(QPrinter* printer, const TImageBuffer& picture, QWidget* parent);

    // The settings as the controls show them.
    TPrintSettings settings() const;
    // Draws the preview from the controls.
    void redrawPreview();
    // Prints one page on the printer; false when no page was printed (no
    // printer chosen, or the printer refused).
    bool printPage();
    // The printer set-up dialog, then the preview is redrawn.
    void printerSetup();

    // Dialogs that the forms open; tests may replace them. Each returns true
    // when the user accepted.
    std::function<bool(QPrinter&)> pageSetupDialog;
    std::function<bool(QPrinter&)> printDialog;  // asked when the printer leads nowhere

    // The controls both forms have.
    TPrintNumberBox* MarginTop = nullptr;
    TPrintNumberBox* MarginLeft = nullptr;
    TPrintNumberBox* MarginRight = nullptr;
    TPrintNumberBox* MarginBottom = nullptr;
    QComboBox* SizeMode = nullptr;
    TPrintNumberBox* SizeWidth = nullptr;
    TPrintNumberBox* SizeHeight = nullptr;
    QButtonGroup* Positions = nullptr;  // ids 0..8, row by row
    TPrintNumberBox* Gamma = nullptr;
    TPrintPreviewBox* Preview = nullptr;

    QPrinter* printer() const { return printer_; }

protected:
    // Makes the shared controls; the forms lay them out. Position buttons get
    // the hints as tooltips and accessible names.
    void makeControls(const QStringList& sizeModes);
    void sizeModeChanged();
    // The screen's dots per inch stand in for a picture without its own.
    double screenDpi() const;

private:
    QPrinter* printer_;
    const TImageBuffer& picture_;
};

// The nine position hints, row by row.
QStringList printPositionHints();

}  // namespace vtl
