// DICOM in the main window: the window/level tool and dialog,
// frames (Page Up / Page Down and a frame box), and the status bar's pixel
// readout for every document and window values for DICOM ones.
#include <QAction>
#include <QToolButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "app/MainForm.h"
#include "dicom/DicomDocument.h"
#include "dicom/DicomWindow.h"
#include "ui/WindowLevelDialog.h"
#include "view/ImageView.h"
#include "view/WindowLevelTool.h"

namespace vtl {
namespace {

// Runs a change of the shown picture that is no edit: the document keeps its
// Modified mark and its undo store.
template <typename F>
void notAnEdit(TMDIChild* doc, F&& f) {
    // Modified is saved before f runs and written back after it, whatever f set in between.
    const bool modified = doc->Modified;
    f();
    doc->Modified = modified;
}

// Stored samples that are not stale give the readout. Otherwise an Rgb24 picture gives its colour
// values and any other format gives only the coordinates. The caller asks only for points inside
// the picture.
QString readoutOf(const TImageView* view, QPoint p) {
    const Document& d = view->document();
    if (d.stored && !d.stored->stale) {
        return QString::fromStdString(sampleReadout(*d.stored, p.x(), p.y()));
    }
    const TImageBuffer& img = d.image();
    if (img.format() != PixelFormat::Rgb24) return QStringLiteral("x %1, y %2").arg(p.x()).arg(p.y());
    // Three bytes per pixel: x 4 starts at byte 12 of the row.
    const std::uint8_t* px = img.scanline(p.y()) + 3 * p.x();
    // Rgb24 is stored blue, green, red.
    return QStringLiteral("x %1, y %2: R %3, G %4, B %5").arg(p.x()).arg(p.y()).arg(px[2]).arg(px[1]).arg(px[0]);
}

}  // namespace

// Creates the status-bar readouts and the frame box, the Tools menu items and the window/level
// tool. updateDicomStatus returns early until windowLabel_ exists.
void TMainForm::setupDicomTools() {
    readoutLabel_ = new QLabel(this);
    readoutLabel_->setObjectName(QStringLiteral("PixelReadout"));
    readoutLabel_->setAccessibleName(QStringLiteral("Pixel under the pointer"));
    windowLabel_ = new QLabel(this);
    windowLabel_->setObjectName(QStringLiteral("WindowLevelStatus"));
    windowLabel_->setAccessibleName(QStringLiteral("Window and level"));
    frameBox_ = new QSpinBox(this);
    frameBox_->setObjectName(QStringLiteral("FrameBox"));
    frameBox_->setAccessibleName(QStringLiteral("Frame"));
    frameBox_->setPrefix(QStringLiteral("Frame "));
    // The box counts frames from 1 and the document from 0: box value 3 shows frame 2.
    frameBox_->setMinimum(1);
    // Stays hidden until updateDicomStatus sees more than one frame.
    frameBox_->hide();
    StatusBar->addPermanentWidget(readoutLabel_);
    StatusBar->addPermanentWidget(windowLabel_);
    StatusBar->addPermanentWidget(frameBox_);
    connect(frameBox_, &QSpinBox::valueChanged, this, [this](int n) { showDicomFrameNumber(n - 1); });

    Tools1->addSeparator();
    // Enabled by the DICOM status rule, not with every document: only a
    // picture with stored grey samples can be windowed.
    WindowLevelTool1 = addItem(Tools1, QStringLiteral("WindowLevelTool1"), QStringLiteral("Window/level tool"),
                               QStringLiteral("Drag over a DICOM picture: horizontally the width, vertically the centre"),
                               nullptr, false);
    WindowLevelTool1->setCheckable(true);
    WindowLevelTool1->setEnabled(false);
    WindowLevelTool1->setIcon(WindowLevelBtn->icon());
    // The button is the menu entry's action: one checked state for both.
    const QString spoken = WindowLevelBtn->accessibleName();
    WindowLevelBtn->setDefaultAction(WindowLevelTool1);
    WindowLevelBtn->setAccessibleName(spoken);
    WindowLevelBtn->setAccessibleDescription(WindowLevelTool1->statusTip());
    WindowLevel1 = addItem(Tools1, QStringLiteral("WindowLevel1"), QStringLiteral("Window/level..."),
                           QStringLiteral("Window centre and width of a DICOM picture"), &TMainForm::WindowLevel1Click,
                           true);
    NextFrame1 = addItem(Tools1, QStringLiteral("NextFrame1"), QStringLiteral("Next frame"),
                         QStringLiteral("The next frame of a multi-frame DICOM picture"), nullptr, false,
                         QKeySequence(Qt::Key_PageDown));
    PrevFrame1 = addItem(Tools1, QStringLiteral("PrevFrame1"), QStringLiteral("Previous frame"),
                         QStringLiteral("The previous frame of a multi-frame DICOM picture"), nullptr, false,
                         QKeySequence(Qt::Key_PageUp));
    // Enabled only for a multi-frame document: elsewhere Page Up and Page
    // Down keep scrolling the view.
    NextFrame1->setEnabled(false);
    PrevFrame1->setEnabled(false);
    connect(NextFrame1, &QAction::triggered, this, [this] { stepDicomFrame(1); });
    connect(PrevFrame1, &QAction::triggered, this, [this] { stepDicomFrame(-1); });

    // Three callbacks: one fills the starting window before a drag, one applies a window, and one
    // reports the pixel under the pointer.
    windowLevelTool_ = new WindowLevelTool(
        [this](TImageView* view, WindowLevelTool::Window& w) {
            const Document& d = view->document();
            if (!d.stored || !d.stored->canWindow()) {
                // On refusal the status is refreshed, so the tool's enabled state catches up with
                // the picture.
                updateDicomStatus();
                return false;
            }
            const auto [lo, hi] = modalityRange(*d.stored);
            if (d.stored->windowed) {
                w.center = d.stored->windowCenter;
                w.width = d.stored->windowWidth;
            } else {
                // Without a stored window the start covers the whole modality range: lo -1000 and
                // hi 3000 give centre 1000 and width 4000. Width stays at least 1 when the range
                // collapses.
                w.center = (lo + hi) / 2;
                w.width = std::max(1.0, hi - lo);
            }
            // The whole range over about 500 screen pixels.
            w.perPixel = std::max((hi - lo) / 500.0, d.stored->slope < 1 ? std::abs(d.stored->slope) : 1.0);
            return true;
        },
        [this](TImageView* view, double c, double w) {
            // The dragged view need not be the active document's, so its document is looked up by
            // view.
            for (TMDIChild* doc : documents())
                if (doc->ImageView1 == view) applyWindowTo(doc, c, w);
        },
        [this](TImageView* view, QPoint p, bool inside) {
            // Leaving the picture clears the readout.
            readoutLabel_->setText(inside ? readoutOf(view, p) : QString());
        },
        this);
    windowLevelTool_->setApplies([](TImageView* view) {
        const Document& d = view->document();
        return d.stored && d.stored->canWindow();
    });
    // Checking either the button or the menu entry switches the tool on, because both share this
    // action.
    connect(WindowLevelTool1, &QAction::toggled, windowLevelTool_, &WindowLevelTool::setActive);
}

void TMainForm::watchDicomView(TMDIChild* doc) {
    if (windowLevelTool_) windowLevelTool_->watch(doc->ImageView1);
    connect(doc, &TMDIChild::imageChanged, this, [this] { updateDicomStatus(); });
}

// On failure the window label shows the reason in place of the window values, and false is
// returned.
bool TMainForm::applyWindowTo(TMDIChild* doc, double center, double width) {
    std::string why;
    bool ok = false;
    notAnEdit(doc, [&] { ok = applyDicomWindow(doc->ImageView1->document(), center, width, why); });
    if (!ok) windowLabel_->setText(QString::fromStdString(why));
    else updateDicomStatus();
    return ok;
}

void TMainForm::WindowLevel1Click() {
    TMDIChild* doc = activeDocument();
    if (!doc) return;
    Document& d = doc->ImageView1->document();
    if (!d.stored || !d.stored->canWindow()) {
        // The checks run in order: no samples first, then stale samples with their own reason,
        // then colour.
        std::string why = !d.stored ? "The picture has no stored samples: window/level is for DICOM documents."
                          : d.stored->stale ? d.stored->staleReason
                                            : "Window/level is for grey pictures; this one is in colour.";
        app::showMessage(this, QString::fromStdString(why));
        return;
    }
    // Starts the dialog where the drag tool would start: at the stored window, or else at the full
    // modality range.
    double c = d.stored->windowCenter, w = d.stored->windowWidth;
    if (!d.stored->windowed) {
        const auto [lo, hi] = modalityRange(*d.stored);
        c = (lo + hi) / 2;
        w = std::max(1.0, hi - lo);
    }
    TWindowLevelDialog dialog(*d.stored, c, w, this);
    if (dialog.exec() != QDialog::Accepted) return;
    applyWindowTo(doc, dialog.center(), dialog.width());
}

void TMainForm::stepDicomFrame(int by) {
    TMDIChild* doc = activeDocument();
    if (!doc || !doc->ImageView1->document().stored) return;
    showDicomFrameNumber(doc->ImageView1->document().stored->frame + by);
}

void TMainForm::showDicomFrameNumber(int frame) {
    TMDIChild* doc = activeDocument();
    if (!doc) return;
    Document& d = doc->ImageView1->document();
    // Asking for the frame already shown returns before any work is done.
    if (!d.stored || frame == d.stored->frame) return;
    notAnEdit(doc, [&] { showDicomFrame(d, frame); });
    updateDicomStatus();
}

void TMainForm::updateDicomStatus() {
    if (!windowLabel_) return;
    const TMDIChild* doc = activeDocument();
    const Document* d = doc ? &doc->ImageView1->document() : nullptr;
    const StoredSamples* s = d && d->stored ? d->stored.get() : nullptr;
    // Frame stepping is enabled only for a multi-frame document whose samples are not stale and
    // that is not busy. Otherwise Page Up and Page Down go back to the view.
    const bool frames = s && s->frames > 1 && !s->stale && !(d && d->busy());
    NextFrame1->setEnabled(frames);
    PrevFrame1->setEnabled(frames);
    // s is non-null only when d is, so d->busy() is never reached through a null pointer.
    WindowLevelTool1->setEnabled(s && s->canWindow() && !d->busy());
    // An operation may just have made the samples stale under the pointer.
    if (windowLevelTool_) windowLevelTool_->refreshCursors();
    if (!s) {
        windowLabel_->clear();
        frameBox_->hide();
        return;
    }
    if (s->stale) windowLabel_->setText(QString::fromStdString(s->staleReason));
    else if (s->channels != 1) windowLabel_->setText(QStringLiteral("Colour picture"));
    else windowLabel_->setText(QString::fromStdString(windowText(*s)));
    frameBox_->setVisible(s->frames > 1);
    // The blocker keeps setValue from calling showDicomFrameNumber again. The maximum is set
    // before the value so the value is not clamped: with 5 frames and frame 4, the box shows
    // "Frame 5 / 5".
    const QSignalBlocker block(frameBox_);
    // The maximum never drops below the box's minimum of 1.
    frameBox_->setMaximum(std::max(1, s->frames));
    frameBox_->setSuffix(QStringLiteral(" / %1").arg(s->frames));
    frameBox_->setValue(s->frame + 1);
    frameBox_->setEnabled(!s->stale);
}

}  // namespace vtl
