/*
 * Holds the state both print forms share and turns it into a preview or a printed page.
 * makeControls builds the number boxes, size combo, position buttons and preview, each starting
 * from a default TPrintSettings. Every change to them calls redrawPreview, which reads the
 * controls back through settings() and asks previewPage for a new page picture. printPage reads
 * the same settings and hands them to printPicture, first asking where to print when the printer
 * has no output. The page set-up and print dialogs are held as replaceable function members set in
 * the constructor. Exceptions from rendering are caught here, so none reaches Qt's event loop.
 */
#include "ui/PrintFormBase.h"

#include "ui/PrintNumberBox.h"
#include "ui/PrintPreviewBox.h"
#include "ui/PrintRender.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <exception>

namespace vtl {

// The order follows the button ids: hint i belongs to row i / 3, column i % 3.
QStringList printPositionHints() {
    return {QStringLiteral("顶左"), QStringLiteral("顶中"), QStringLiteral("中顶右"),
            QStringLiteral("中左"), QStringLiteral("中"),   QStringLiteral("中右"),
            QStringLiteral("底左"), QStringLiteral("底中"), QStringLiteral("底右")};
}

namespace {

// A page with the picture's place marked, for position button i.
QIcon positionIcon(int i) {
    // Each of the nine cells is a 4-pixel square inside a 13-pixel page outline; for i = 7 the
    // black square starts at x = 2 + 1*4 = 6, y = 2 + 2*4 = 10.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.fillRect(2 + (i % 3) * 4, 2 + (i / 3) * 4, 4, 4, Qt::black);
    return QIcon(pm);
}

}  // namespace

TPrintFormBase::TPrintFormBase(QPrinter* printer, const TImageBuffer& picture, QWidget* parent)
    : QDialog(parent), printer_(printer), picture_(picture) {
    setWindowTitle(QStringLiteral("打印"));
    // Both dialogs take this form as parent, and exec blocks until the user closes them.
    pageSetupDialog = [this](QPrinter& p) { return QPageSetupDialog(&p, this).exec() == QDialog::Accepted; };
    printDialog = [this](QPrinter& p) { return QPrintDialog(&p, this).exec() == QDialog::Accepted; };
}

void TPrintFormBase::makeControls(const QStringList& sizeModes) {
    const TPrintSettings d;
    // box wires each number box to redrawPreview, so typing or stepping refreshes the preview.
    // Unreadable text falls back to 0 for the margins and to 1 for width, height and gamma.
    const auto box = [this](double v, double step, double fallback, const char* name) {
        auto* b = new TPrintNumberBox(v, step, fallback, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &TPrintNumberBox::changed, this, [this] { redrawPreview(); });
        return b;
    };
    MarginTop = box(d.marginTop, 0.01, 0, "MarginTop");
    MarginLeft = box(d.marginLeft, 0.01, 0, "MarginLeft");
    MarginRight = box(d.marginRight, 0.01, 0, "MarginRight");
    MarginBottom = box(d.marginBottom, 0.01, 0, "MarginBottom");
    SizeWidth = box(d.width, 0.01, 1, "SizeWidth");
    SizeHeight = box(d.height, 0.01, 1, "SizeHeight");
    Gamma = box(d.gamma, 0.1, 1, "Gamma");

    SizeMode = new QComboBox(this);
    SizeMode->setObjectName(QStringLiteral("SizeMode"));
    SizeMode->addItems(sizeModes);
    // The index is set before the connection, so no slot runs for it. sizeModeChanged is instead
    // called once, explicitly, at the end.
    SizeMode->setCurrentIndex(static_cast<int>(d.sizeMode));
    connect(SizeMode, &QComboBox::currentIndexChanged, this, [this] { sizeModeChanged(); });

    Positions = new QButtonGroup(this);
    Positions->setExclusive(true);
    const QStringList hints = printPositionHints();
    for (int i = 0; i < kPrintPositionCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Position%1").arg(i + 1));
        b->setCheckable(true);
        b->setIcon(positionIcon(i));
        b->setToolTip(hints[i]);
        b->setAccessibleName(hints[i]);
        b->setFixedSize(22, 22);
        Positions->addButton(b, i);
    }
    // The default position is checked here; with exclusive set, checking another button later
    // unchecks it.
    Positions->button(static_cast<int>(d.position))->setChecked(true);
    connect(Positions, &QButtonGroup::idClicked, this, [this] { redrawPreview(); });

    Preview = new TPrintPreviewBox(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // Runs once after every control exists, to set the width and height boxes' enabled state and
    // draw the first preview.
    sizeModeChanged();
}

void TPrintFormBase::sizeModeChanged() {
    // Width and height are editable only in the specified-size mode; every other mode disables
    // them.
    const bool specified = SizeMode->currentIndex() == static_cast<int>(TPrintSizeMode::SpecifiedSize);
    SizeWidth->setEnabled(specified);
    SizeHeight->setEnabled(specified);
    redrawPreview();
}

TPrintSettings TPrintFormBase::settings() const {
    TPrintSettings s;
    s.marginTop = MarginTop->value();
    s.marginLeft = MarginLeft->value();
    s.marginRight = MarginRight->value();
    s.marginBottom = MarginBottom->value();
    s.width = SizeWidth->value();
    s.height = SizeHeight->value();
    s.gamma = Gamma->value();
    const int mode = SizeMode->currentIndex();
    // currentIndex is -1 when the combo is empty; an out-of-range index keeps the default mode
    // instead of being cast to an invalid enum.
    if (mode >= 0 && mode < kPrintSizeModeCount) s.sizeMode = static_cast<TPrintSizeMode>(mode);
    const int pos = Positions->checkedId();
    // checkedId is -1 when no button is checked, which leaves the default position.
    if (pos >= 0 && pos < kPrintPositionCount) s.position = static_cast<TPrintPosition>(pos);
    return s;
}

// A non-positive logical dpi falls back to 96.
double TPrintFormBase::screenDpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

void TPrintFormBase::redrawPreview() {
    if (!Preview || !Gamma || !Positions) return;  // still being made
    try {
        Preview->setPage(
            previewPage(Preview->contentsRect().size(), printerPage(*printer_), picture_, settings(), screenDpi()));
    } catch (const std::exception&) {
        Preview->setPage(QImage());  // a size beyond memory: no preview rather than an exception in a slot
    }
}

bool TPrintFormBase::printPage() {
    // A printer that leads nowhere (none installed, no file chosen) asks where
    // to print first; there the user may print to a PDF file.
    // (Without any printer installed Qt's printer is a PDF one with no file.)
    const bool nowhere = !printer_->isValid() ||
                         (printer_->outputFormat() == QPrinter::NativeFormat && printer_->printerName().isEmpty()) ||
                         (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty());
    if (nowhere) {
        // When the print dialog is unset or rejected, this returns false before anything is drawn.
        if (!printDialog || !printDialog(*printer_)) return false;
    }
    try {
        // Returns printPicture's result, which is false when the printer could not start or finish
        // the document.
        return printPicture(*printer_, picture_, settings(), screenDpi());
    } catch (const std::exception& e) {
        // What the application's handler would show; exceptions do not cross Qt's event loop.
        QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(e.what()));
        return false;
    }
}

void TPrintFormBase::printerSetup() {
    // The preview is redrawn whether or not the set-up was accepted, so any change to the
    // printer's page reaches it.
    if (pageSetupDialog) pageSetupDialog(*printer_);
    redrawPreview();
}

}  // namespace vtl
