/*
 * Drives the main form through Qt Test and checks the view of a freshly opened document: its zoom,
 * the slider, the zoom box text, the mouse modes and the cursors. Each test feeds keystrokes,
 * slider moves, tool-button clicks or synthetic mouse drags. initTestCase makes a scratch folder
 * current and turns every call of the error hook into a test failure. cleanup closes all documents
 * and leaves only SpeedButton5 down, so each test starts from the same state. The form is built
 * once and is deleted in cleanupTestCase, which also clears the global `MainForm` pointer.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"

#include "app/AppGlobals.h"
#include "app/ChildWin.h"
#include "view/ImageView.h"
#include "app/MainForm.h"
#include "view/ViewCursors.h"
#include "view/ZoomPropDialog.h"

using namespace vtl;

class ViewCommandsTest : public QObject {
    Q_OBJECT

    TMainForm* form = nullptr;
    // Made current in initTestCase, so any file the form writes lands here; QTemporaryDir removes
    // the folder when the test object is destroyed.
    QTemporaryDir dir;

    // processEvents lets queued work from opening the document finish before a test reads the new
    // view.
    TMDIChild* newDocument() {
        TMDIChild* d = form->OpenDocument(QStringLiteral("New1.jpg"), true);
        QCoreApplication::processEvents();
        return d;
    }

    // Typing over the whole box text, as a user selecting it first would.
    void type(const QString& text) {
        form->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboBox1->lineEdit(), text);
    }

    // Sends press at a, move to b with the left button held, and release at b straight to the
    // viewport, which gives a drag without a real pointer; the global position is mapped from the
    // same point.
    static void clickView(TImageView* v, QPoint a, QPoint b) {
        const auto send = [v](QEvent::Type t, QPoint p, Qt::MouseButton btn, Qt::MouseButtons held) {
            QMouseEvent e(t, QPointF(p), v->viewport()->mapToGlobal(QPointF(p)), btn, held, Qt::NoModifier);
            QApplication::sendEvent(v->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }

private slots:
    // QFAIL inside the hook returns from the lambda and marks the running test as failed, so any
    // error box raised by the form fails the test instead of blocking it.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        app::errorHook() = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
        form = showMainForm();
        QVERIFY(form->isVisible());
    }

    void cleanup() {
        closeAllDocuments(form);
        // Leaves only SpeedButton5 checked, which is the state toolButtonsSetModesAndCursors and
        // raisingTheDownButtonHidesTheOutline expect at their start.
        for (QToolButton* b : form->toolButtons()) b->setChecked(b == form->SpeedButton5);
    }

    void cleanupTestCase() {
        delete form;
        MainForm = nullptr;
    }

    // keyClicks types one character at a time, and each edit is applied at once: "2", "25", "250"
    // give zooms 2, 25 and 250. The slider counts tenths of a percent, so 250 % reads 2500.
    void zoomBoxTypingAndTheSlider() {
        TImageView* v = newDocument()->ImageView1;
        QList<double> seen;
        connect(v, &TImageView::viewChanged, this, [&] { seen << v->zoom(); });
        form->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form->ComboBox1->lineEdit(), QStringLiteral("250"));
        QCOMPARE(seen, (QList<double>{2, 25, 250}));
        QCOMPARE(form->TrackBar1->value(), 2500);

        // 3000 is clamped to 2000 %. The slider shows 20000, and the box is rewritten to the
        // clamped value.
        type(QStringLiteral("3000"));
        QCOMPARE(v->zoom(), 2000.0);
        QCOMPARE(form->TrackBar1->value(), 20000);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("2000"));

        form->ComboBox1->lineEdit()->clear();  // not a number: 10 %, not 100 %
        QCOMPARE(v->zoom(), 10.0);
        QCOMPARE(form->TrackBar1->value(), 100);
        // Text that is not a number leaves the zoom at its last value of 10 %.
        type(QStringLiteral("abc"));
        QCOMPARE(v->zoom(), 10.0);

        // A slider value of 333 tenths gives 33.3 %, and the box follows the slider.
        form->TrackBar1->setValue(333);
        QCOMPARE(v->zoom(), 33.3);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("33.3"));
        // 12.55 is 125.5 tenths, which keeps 125 whole tenths, so the zoom becomes 12.5 %.
        type(QStringLiteral("12.55"));
        QCOMPARE(v->zoom(), 12.5);  // truncated to the slider's tenths
    }

    // A 1000×750 image in an 800×600 view fits at 800/1000 = 600/750 = 0.8. Picking "Fit" sets 80
    // %, the slider reads 800, and the box then shows the number instead of the "Fit" entry.
    void fitFromTheZoomBox() {
        TMDIChild* d = newDocument();
        TImageView* v = d->ImageView1;
        v->image() = vtl::TImageBuffer(1000, 750);
        v->imageReplaced();
        d->setClientSize(QSize(800, 600));
        // Activating the layout makes the view take the new client size before the size is checked
        // and the fit is computed.
        d->widget()->layout()->activate();
        QCoreApplication::processEvents();
        QCOMPARE(v->size(), QSize(800, 600));
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(QStringLiteral("Fit")));
        QCOMPARE(v->zoom(), 80.0);
        QCOMPARE(form->TrackBar1->value(), 800);
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("80"));
    }

    void toolButtonsSetModesAndCursors() {
        TImageView* v = newDocument()->ImageView1;
        struct Row {
            QToolButton* button;
            TMouseInteract modes;
            int cursor;
        };
        // Each row pairs a tool button with the mode flags and cursor it must set. SpeedButton5
        // comes last, so the loop ends in the cleanup state.
        const Row rows[] = {
            {form->SpeedButton8, mi(miSelectPolygon), vtl::view::crSelect},
            {form->SpeedButton9, mi(miSelectCircle), vtl::view::crSelect},
            {form->SpeedButton6, mi(miScroll), vtl::view::crHand},
            {form->SpeedButton7, mi(miZoom) | mi(miScroll), vtl::view::crZoomIn},
            {form->SpeedButton10, mi(miSelectMagicWand), vtl::view::crSelect},
            {form->SpeedButton5, mi(miSelect), vtl::view::crSelect},
        };
        for (const Row& r : rows) {
            r.button->click();
            QCOMPARE(v->MouseInteract(), r.modes);
            QCOMPARE(v->viewCursor(), r.cursor);
            int down = 0;
            for (QToolButton* b : form->toolButtons()) down += b->isChecked();
            // Exactly one tool button is down after any click, so the buttons behave as one
            // exclusive group.
            QCOMPARE(down, 1);
        }
    }

    // A drag from 10,10 to 40,30 past the view's offset makes a selection with a visible outline.
    // Clicking the already-down SpeedButton5 raises it. The selection and the mode flags stay, and
    // only the outline is hidden.
    void raisingTheDownButtonHidesTheOutline() {
        TImageView* v = newDocument()->ImageView1;
        const QPoint o = v->offset();
        clickView(v, o + QPoint(10, 10), o + QPoint(40, 30));
        QVERIFY(v->selected());
        QVERIFY(v->selection().outline.visible);
        form->SpeedButton5->click();  // raises it: no tool
        for (QToolButton* b : form->toolButtons()) QVERIFY(!b->isChecked());
        QVERIFY(v->selected());
        QVERIFY(!v->selection().outline.visible);
        QCOMPARE(v->MouseInteract(), mi(miSelect));  // the modes stay
        // The next shape shows a new outline.
        clickView(v, o + QPoint(50, 50), o + QPoint(90, 70));
        QVERIFY(v->selection().outline.visible);
        // The new outline's left edge is the drag start minus the view's offset.
        QCOMPARE(v->selection().outline.left, 50);
    }

    void zoomPropertiesDialog() {
        TImageView* v = newDocument()->ImageView1;
        v->setZoomFilter(vtl::rfMitchell);
        int shownIndex = -1;
        // The zero-delay timer fires while Zoomproperties1Click is processing events, so the
        // lambda works the shown dialog. It reads the shown filter, picks Lanczos3, ticks the
        // check box and presses OK.
        QTimer::singleShot(0, this, [&] {
            shownIndex = fZProp->ComboBox1->currentIndex();
            fZProp->ComboBox1->setCurrentIndex(vtl::rfLanczos3);
            fZProp->CheckBox1->setChecked(true);
            fZProp->OKBtn->click();
        });
        form->Zoomproperties1Click();
        // The dialog opens on the view's current filter, and its combo index equals the filter's
        // enum value.
        QCOMPARE(shownIndex, int(vtl::rfMitchell));
        QCOMPARE(v->ZoomFilter(), vtl::rfLanczos3);
        QVERIFY(v->DelayZoomFilter());
        QCOMPARE(fZProp->windowTitle(), QStringLiteral("缩变属性"));

        // Cancel changes nothing; the check box keeps its state from the last use.
        TImageView* w = newDocument()->ImageView1;
        bool checked = false;
        // This lambda changes the combo box to Bicubic but presses Cancel.
        QTimer::singleShot(0, this, [&] {
            checked = fZProp->CheckBox1->isChecked();
            fZProp->ComboBox1->setCurrentIndex(vtl::rfBicubic);
            fZProp->CancelBtn->click();
        });
        form->Zoomproperties1Click();
        QVERIFY(checked);
        // The second view's filter and delay flag stay unchanged (no filter, no delay), although
        // the combo box was changed before Cancel.
        QCOMPARE(w->ZoomFilter(), vtl::rfNone);
        QVERIFY(!w->DelayZoomFilter());
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in this order: initTestCase, each
// test followed by cleanup, then cleanupTestCase.
QTEST_MAIN(ViewCommandsTest)
#include "ViewCommandsTest.moc"
