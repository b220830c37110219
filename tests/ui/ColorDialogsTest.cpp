// The colour dialogs on real widgets: the HSV box's stored values and its
// mouse and keys, the colour dialog keeping RGB and HSV in step, the
// black-and-white dialog's enabling, and the registered dialogs of Reduce
// colours, Convert to black and white and Background.
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "core/Color.h"
#include "core/Document.h"
#include "imageproc/Operation.h"
#include "ui/ColorSelDialog.h"
#include "ui/ConvBWDialog.h"
#include "ui/HSVBox.h"
#include "ui/OperationDialogs.h"
#include "ui/RotateDialog.h"
#include "support/ModalDialog.h"

using namespace vtl;

namespace {

// The six numbers expected in TfColorSel's edits, in the order R, G, B, H, S, V.
struct Shown {
    int r, g, b, h, s, v;
};

// Edit1 to Edit3 hold red, green and blue (0 to 255); Edit4 to Edit6 hold hue (0 to 359),
// saturation and value (0 to 99). Each is compared as the decimal text of the wanted number.
void compareEdits(const TfColorSel& dlg, const Shown& want) {
    const QLineEdit* edits[] = {dlg.Edit1, dlg.Edit2, dlg.Edit3, dlg.Edit4, dlg.Edit5, dlg.Edit6};
    const int values[] = {want.r, want.g, want.b, want.h, want.s, want.v};
    for (int i = 0; i < 6; ++i) QCOMPARE(edits[i]->text(), QString::number(values[i]));
}

// Looks up the dialog registered under id and throws logic_error when there is none, which stops
// the test instead of passing. It then returns the dialog's result: true on accept, with the
// chosen values written to p.
bool runDialog(const char* id, QWidget* parent, Document& doc, ParamValues& p) {
    const OperationDialog* ask = operationDialog(id);
    if (!ask) throw std::logic_error(std::string("no dialog for ") + id);
    return (*ask)(parent, doc, p);
}

}  // namespace

class ColorDialogsTest : public QObject {
    Q_OBJECT

    QWidget* mainWindow = nullptr;  // stands for the main window, parent of the long-lived dialogs

private slots:
    void initTestCase() {
        // Registers the dialogs that runDialog looks up; it has to come before every registry test
        // below.
        registerColorDialogs();
        // Deleted in cleanupTestCase. The findChildren counts below show that registered dialogs
        // are created under it and kept between runs.
        mainWindow = new QWidget;
    }

    void cleanupTestCase() { delete mainWindow; }

    // ---- THSVBox --------------------------------------------------------

    void boxStoresBothModels_data() {
        QTest::addColumn<QString>("set");  // rgb R,G,B | h,s,v (each set in turn) | color
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<QList<int>>("want");  // r, g, b, h, s, v
        // Orange: hue 60 * 128 / 255 ≈ 30. Saturation and value run from 0 to 99, so full means
        // 99.
        QTest::newRow("orange") << "rgb" << QList<int>{255, 128, 0} << QList<int>{255, 128, 0, 30, 99, 99};
        QTest::newRow("hue 120 at s 99 v 99") << "hsv" << QList<int>{120, 99, 99} << QList<int>{0, 255, 0, 120, 99, 99};
        // Grey has saturation 0, hue 0, and value 128 / 255 * 99 ≈ 49.7, which rounds to 50.
        QTest::newRow("grey has no hue") << "rgb" << QList<int>{128, 128, 128} << QList<int>{128, 128, 128, 0, 0, 50};
        QTest::newRow("black") << "rgb" << QList<int>{0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0};
        // RGB parts are clamped to 0..255 first, so (300, -4, 0) becomes pure red.
        QTest::newRow("rgb clamped") << "rgb" << QList<int>{300, -4, 0} << QList<int>{255, 0, 0, 0, 99, 99};
        // Hue is clamped to 359, saturation to 99 and value to 0. With value 0 every channel is 0,
        // whatever the hue.
        QTest::newRow("hsv clamped") << "hsv" << QList<int>{400, 150, -1} << QList<int>{0, 0, 0, 359, 99, 0};
        // Value 40 of 99 is 255 * 40 / 99 ≈ 103.0 in each channel. With no saturation the hue is
        // kept but does not tint.
        QTest::newRow("no saturation: the value in all three") << "hsv" << QList<int>{200, 0, 40}
                                                              << QList<int>{103, 103, 103, 200, 0, 40};
        // Also passes through a TColor made by makeColor, stored as an int in the data row.
        QTest::newRow("colour value") << "color" << QList<int>{int(makeColor(10, 20, 200))}
                                      << QList<int>{10, 20, 200, 237, 93, 78};
    }

    void boxStoresBothModels() {
        QFETCH(QString, set);
        QFETCH(QList<int>, args);
        QFETCH(QList<int>, want);
        THSVBox box;
        // A different colour is set first, so a setter that did nothing would fail the comparison.
        box.setRGB(1, 2, 3);  // something else first
        if (set == QLatin1String("rgb")) {
            box.setRGB(args[0], args[1], args[2]);
        } else if (set == QLatin1String("hsv")) {
            box.setHue(args[0]);
            box.setSaturation(args[1]);
            box.setValue(args[2]);
        } else {
            box.setColor(static_cast<TColor>(args[0]));
        }
        QCOMPARE((QList<int>{box.red(), box.green(), box.blue(), box.hue(), box.saturation(), box.value()}), want);
        QCOMPARE(box.color(), makeColor(static_cast<std::uint8_t>(want[0]), static_cast<std::uint8_t>(want[1]),
                                        static_cast<std::uint8_t>(want[2])));
    }

    void boxKeepsASystemColourValue() {
        THSVBox box;
        box.setColor(clBtnFace);
        // The box reports the system colour's resolved RGB and HSV, yet color() gives back the
        // system colour value itself.
        const Rgb face = resolveColor(clBtnFace);
        QCOMPARE(box.color(), clBtnFace);  // comes back unchanged
        QCOMPARE((QList<int>{box.red(), box.green(), box.blue()}), (QList<int>{face.r, face.g, face.b}));
        QCOMPARE(box.value(), rgbToHsv(face.r, face.g, face.b).v);
        // Setting the hue it already has is enough to turn the stored colour into a plain RGB one.
        box.setHue(box.hue());  // any change makes it a plain colour
        QVERIFY(!isSystemColor(box.color()));
    }

    void boxPicksWithTheMouse() {
        THSVBox box;
        // The box is shown at its preferred size so mouse positions map onto its field and bar.
        box.resize(box.sizeHint());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy changed(&box, &THSVBox::changed);
        box.setRGB(0, 0, 0);
        // Only user input emits changed; the setters never do.
        QCOMPARE(changed.count(), 0);  // setters stay quiet

        // The bar's top is full value; its bottom nothing.
        const QPoint barTop(box.width() - 8, 3), barBottom(box.width() - 8, box.height() - 4);
        // The bar runs down the right edge. A click near its top sets value 99 and emits one
        // change.
        QTest::mouseClick(&box, Qt::LeftButton, {}, barTop);
        QCOMPARE(box.value(), 99);
        QCOMPARE(changed.count(), 1);
        // The field's top-left corner is hue 0 at full saturation: red.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE((QList<int>{box.hue(), box.saturation(), box.value()}), (QList<int>{0, 99, 99}));
        QCOMPARE((QList<int>{box.red(), box.green(), box.blue()}), (QList<int>{255, 0, 0}));
        // Hue grows to the right, saturation falls downwards; dragging carries on past the edges.
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(3, 3));
        // The move event is built by hand with the left button held, because the drag must run 50
        // pixels past the bottom edge. Below the field, saturation clamps to 0.
        QMouseEvent move(QEvent::MouseMove, QPointF(box.width() / 3, box.height() + 50),
                         box.mapToGlobal(QPointF(box.width() / 3, box.height() + 50)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(box.width() / 3, box.height() - 4));
        // A third of the width lands well inside the hue range. The bounds are loose because the
        // field's exact hue scale is not fixed here.
        QVERIFY(box.hue() > 60 && box.hue() < 359);
        QCOMPARE(box.saturation(), 0);
        QCOMPARE(box.value(), 99);  // the field leaves the value alone
        QTest::mouseClick(&box, Qt::LeftButton, {}, barBottom);
        // Value 0 is black whatever the hue and saturation, and comes back as clBlack.
        QCOMPARE(box.value(), 0);
        QCOMPARE(box.color(), clBlack);
        // All five signals come from the mouse input above, since setRGB added none.
        QCOMPARE(changed.count(), 5);
    }

    void boxStepsWithTheKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("want");  // h, s, v from 100, 50, 50
        // Arrows left and right step hue, up and down step saturation, Page Up and Page Down step
        // value. Shift makes the step 10 instead of 1.
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << QList<int>{101, 50, 50};
        QTest::newRow("shift left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QList<int>{90, 50, 50};
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << QList<int>{100, 51, 50};
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << QList<int>{100, 49, 50};
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << QList<int>{100, 50, 51};
        QTest::newRow("shift page down") << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << QList<int>{100, 50, 40};
    }

    void boxStepsWithTheKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, want);
        THSVBox box;
        // Strong focus lets the box take focus by tab and by click, so the keys reach it.
        QCOMPARE(box.focusPolicy(), Qt::StrongFocus);
        QVERIFY(!box.accessibleName().isEmpty());
        box.setHue(100);
        box.setSaturation(50);
        box.setValue(50);
        QSignalSpy changed(&box, &THSVBox::changed);
        QTest::keyClick(&box, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE((QList<int>{box.hue(), box.saturation(), box.value()}), want);
        const Rgb rgb = hsvToRgb(want[0], want[1], want[2]);
        QCOMPARE((QList<int>{box.red(), box.green(), box.blue()}), (QList<int>{rgb.r, rgb.g, rgb.b}));
        QCOMPARE(changed.count(), 1);
        // The accessible description carries the current hue, so a screen reader can announce the
        // change.
        QVERIFY(box.accessibleDescription().contains(QString::number(want[0])));
    }

    void boxKeysStopAtTheLimits() {
        THSVBox box;
        box.setHue(359);
        box.setSaturation(0);
        QSignalSpy changed(&box, &THSVBox::changed);
        // Hue is already 359, saturation 0 and value still at its starting 0. None of the three
        // keys moves anything, and no signal is sent.
        QTest::keyClick(&box, Qt::Key_Right);
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_PageDown);
        QCOMPARE((QList<int>{box.hue(), box.saturation(), box.value()}), (QList<int>{359, 0, 0}));
        QCOMPARE(changed.count(), 0);
    }

    // ---- TfColorSel ------------------------------------------------------

    void colorDialogLayout() {
        TfColorSel dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("选择颜色"));
        QCOMPARE(dlg.GroupBox1->title(), QStringLiteral(" RGB "));
        QCOMPARE(dlg.GroupBox2->title(), QStringLiteral(" HSV "));
        QCOMPARE((QStringList{dlg.Label1->text(), dlg.Label2->text(), dlg.Label3->text(), dlg.Label4->text(),
                              dlg.Label5->text(), dlg.Label6->text()}),
                 (QStringList{"R", "G", "B", "H", "S", "V"}));
        compareEdits(dlg, {0, 0, 0, 0, 0, 0});
        QCOMPARE(dlg.OKBtn->text(), QStringLiteral("确定"));
        QVERIFY(dlg.OKBtn->isDefault());
        QCOMPARE(dlg.CancelBtn->text(), QStringLiteral("放弃"));
        const TUpDown* ranges[] = {dlg.UpDown1, dlg.UpDown2, dlg.UpDown3, dlg.UpDown4, dlg.UpDown5, dlg.UpDown6};
        // Hue tops out at 359, and saturation and value at 99, matching the box's ranges.
        const int maxima[] = {255, 255, 255, 359, 99, 99};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(ranges[i]->minimum(), 0);
            QCOMPARE(ranges[i]->maximum(), maxima[i]);
        }
    }

    void colorDialogWorkedExamples() {
        TfColorSel dlg;
        // Saturation and value 99, then the hue 120: pure green.
        dlg.Edit5->setText(QStringLiteral("99"));
        dlg.Edit6->setText(QStringLiteral("99"));
        dlg.Edit4->setText(QStringLiteral("120"));
        // Hue 120 at full saturation and value is pure green. Typing the hue last shows that each
        // edit is applied as it changes.
        compareEdits(dlg, {0, 255, 0, 120, 99, 99});
        QCOMPARE(dlg.HSVBox1->color(), makeColor(0, 255, 0));

        // Red 255, green 128, blue 0: hue 30 (128 scales to 50 of 99). Green
        // stays 128: the HSV edits the refresh writes are not read back,
        // which would make it 129.
        dlg.Edit1->setText(QStringLiteral("255"));
        dlg.Edit2->setText(QStringLiteral("128"));
        dlg.Edit3->setText(QStringLiteral("0"));
        compareEdits(dlg, {255, 128, 0, 30, 99, 99});
        QCOMPARE(dlg.HSVBox1->color(), makeColor(255, 128, 0));
        QCOMPARE(dlg.Panel2->palette().color(QPalette::Window), QColor(255, 128, 0));
    }

    void colorDialogTypedText_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("want");  // r, g, b, h, s, v from 10, 20, 200
        // The start is (10, 20, 200), shown as hue 237, saturation 93, value 78. Blue 0 gives (10,
        // 20, 0): hue about 90, value 20 / 255 * 99 ≈ 7.8, which rounds to 8.
        QTest::newRow("no number counts as 0") << "Edit3" << "abc" << QList<int>{10, 20, 0, 90, 99, 8};
        QTest::newRow("empty counts as 0") << "Edit1" << "" << QList<int>{0, 20, 200, 234, 99, 78};
        QTest::newRow("red clamped") << "Edit1" << "300" << QList<int>{255, 20, 200, 314, 91, 99};
        // A number too big for any integer still clamps to 255 and is not read as 0.
        QTest::newRow("huge number clamped") << "Edit2" << "99999999999999999999" << QList<int>{10, 255, 200, 166, 95, 99};
        // The hue clamps to 359 and keeps the start's saturation 93 and value 78, which gives
        // (201, 13, 15).
        QTest::newRow("hue clamped") << "Edit4" << "1000" << QList<int>{201, 13, 15, 359, 93, 78};
        QTest::newRow("value typed") << "Edit6" << "20" << QList<int>{5, 8, 52, 237, 93, 20};
        // Saturation 0 at value 78 is grey: 255 * 78 / 99 ≈ 200.9 gives 201 in each channel.
        QTest::newRow("saturation no number") << "Edit5" << "x" << QList<int>{201, 201, 201, 237, 0, 78};
    }

    void colorDialogTypedText() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QList<int>, want);
        TfColorSel dlg;
        dlg.HSVBox1->setColor(makeColor(10, 20, 200));
        // Copies the box into the edits, so they start from (10, 20, 200) before one edit is typed
        // into.
        dlg.refreshFromBox();
        // The edits carry object names equal to their member names, so the data rows can name
        // them.
        dlg.findChild<QLineEdit*>(edit)->setText(typed);
        compareEdits(dlg, {want[0], want[1], want[2], want[3], want[4], want[5]});
        QCOMPARE(dlg.HSVBox1->red(), want[0]);
        QCOMPARE(dlg.HSVBox1->hue(), want[3]);
    }

    void colorDialogUpDownsAndBox() {
        TfColorSel dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Red 1 scales to 1 / 255 * 99 ≈ 0.39 of 99, so the value stays 0.
        dlg.UpDown1->upButton()->click();  // red 1 is still 0 of 99
        compareEdits(dlg, {1, 0, 0, 0, 0, 0});
        // Value 1 with hue and saturation 0 is 255 / 99 ≈ 2.6 in each channel, shown as 3.
        dlg.UpDown6->upButton()->click();  // value 1: a dark grey
        compareEdits(dlg, {3, 3, 3, 0, 0, 1});
        // The up-down stops at its minimum of 0 instead of wrapping to 359.
        dlg.UpDown4->downButton()->click();  // already at 0
        QCOMPARE(dlg.Edit4->text(), QStringLiteral("0"));

        // A pick in the box shows in every edit and the panel.
        dlg.HSVBox1->setFocus();
        // From hue 0, saturation 0, value 1, the three shifted keys add 10 each: value 11, hue 10,
        // saturation 10.
        QTest::keyClick(dlg.HSVBox1, Qt::Key_PageUp, Qt::ShiftModifier);
        QTest::keyClick(dlg.HSVBox1, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(dlg.HSVBox1, Qt::Key_Up, Qt::ShiftModifier);
        const Rgb want = hsvToRgb(10, 10, 11);
        compareEdits(dlg, {want.r, want.g, want.b, 10, 10, 11});
        // The field's corner sets hue 0 and saturation 99, and the value of 11 is left as it was.
        QTest::mouseClick(dlg.HSVBox1, Qt::LeftButton, {}, QPoint(3, 3));
        compareEdits(dlg, {dlg.HSVBox1->red(), dlg.HSVBox1->green(), dlg.HSVBox1->blue(), 0, 99, 11});
        QCOMPARE(dlg.Panel2->palette().color(QPalette::Window),
                 QColor(dlg.HSVBox1->red(), dlg.HSVBox1->green(), dlg.HSVBox1->blue()));
    }

    void backgroundDialog() {
        Document doc;
        doc.background = makeColor(10, 20, 30);
        ParamValues p;
        // The dialog's parent must be mainWindow, and it opens on the document's background. (10,
        // 20, 30) is hue 210, saturation 20 / 30 * 99 = 66, value 30 / 255 * 99 ≈ 11.6, which
        // gives 12.
        vtl::test::whenShown<TfColorSel>([this](TfColorSel* dlg) {
            QCOMPARE(dlg->parentWidget(), mainWindow);
            compareEdits(*dlg, {10, 20, 30, 210, 66, 12});
            dlg->Edit1->setText(QStringLiteral("200"));
            dlg->accept();
        });
        QVERIFY(runDialog("Background1", mainWindow, doc, p));
        // Only red was changed, so the result keeps green 20 and blue 30 from the document.
        QCOMPARE(p.color("color"), makeColor(200, 20, 30));
        // Exactly one colour dialog under the main window: later runs reuse it.
        QCOMPARE(mainWindow->findChildren<TfColorSel*>().size(), 1);

        // The same dialog again, loaded from the document each time; a system
        // colour left alone comes back as itself.
        doc.background = clBtnFace;
        vtl::test::whenShown<TfColorSel>([](TfColorSel* dlg) {
            const Rgb face = resolveColor(clBtnFace);
            QCOMPARE(dlg->Edit1->text(), QString::number(face.r));
            dlg->accept();
        });
        QVERIFY(runDialog("Background1", mainWindow, doc, p));
        // Accepted without any edit, a system background comes back as the system colour, not as
        // its resolved RGB.
        QCOMPARE(p.color("color"), clBtnFace);
        QCOMPARE(mainWindow->findChildren<TfColorSel*>().size(), 1);

        ParamValues untouched;
        vtl::test::whenShown<TfColorSel>([](TfColorSel* dlg) {
            dlg->Edit2->setText(QStringLiteral("7"));
            dlg->CancelBtn->click();
        });
        // Cancel returns false and leaves the parameters without a colour, even though an edit was
        // typed into.
        QVERIFY(!runDialog("Background1", mainWindow, doc, untouched));
        QVERIFY(!untouched.has("color"));
    }

    // ---- TfConvBW --------------------------------------------------------

    void convBWEnabling() {
        TfConvBW dlg;
        // The title, captions and button texts are compared with fixed strings as they stand.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("转化为黑白图"));
        QCOMPARE(dlg.RadioGroup1->title(), QStringLiteral("颤动"));
        QCOMPARE(dlg.RadioButton1->text(), QStringLiteral("域值"));
        QCOMPARE(dlg.RadioButton2->text(), QStringLiteral("类次"));
        QCOMPARE(dlg.GroupBox1->title(), QStringLiteral("域值参数"));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("域值"));
        QCOMPARE(dlg.SpeedButton1->text(), QStringLiteral("自动"));
        QCOMPARE(dlg.OKBtn->text(), QStringLiteral("确定"));
        QVERIFY(dlg.OKBtn->isDefault());
        QCOMPARE(dlg.CancelBtn->text(), QStringLiteral("放弃"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        // The first option is chosen at the start, with an empty threshold edit and its group
        // enabled.
        QCOMPARE(dlg.itemIndex(), 0);
        QVERIFY(dlg.Edit1->text().isEmpty());
        QVERIFY(dlg.GroupBox1->isEnabled());
        QVERIFY(dlg.Edit1->isEnabled() && dlg.Label1->isEnabled());

        dlg.RadioButton2->click();
        QCOMPARE(dlg.itemIndex(), 1);
        // The second option disables the threshold group. Qt then disables its children with it,
        // which is why Edit1 follows.
        QVERIFY(!dlg.GroupBox1->isEnabled());
        QVERIFY(!dlg.Edit1->isEnabled());  // through its group
        dlg.RadioButton1->click();
        QVERIFY(dlg.GroupBox1->isEnabled());

        // SpeedButton1 toggles. While it is down the threshold edit and its label are disabled,
        // even though the group stays enabled.
        dlg.SpeedButton1->click();  // down
        QVERIFY(dlg.SpeedButton1->isChecked());
        QVERIFY(!dlg.Edit1->isEnabled());
        QVERIFY(!dlg.Label1->isEnabled());
        dlg.SpeedButton1->click();  // released again
        QVERIFY(dlg.Edit1->isEnabled());
        QVERIFY(dlg.Label1->isEnabled());

        // The keys move the choice as well.
        dlg.RadioButton1->setFocus();
        // The Down arrow in the radio group checks the next button, and the enabling follows the
        // key as it follows a click.
        QTest::keyClick(dlg.RadioButton1, Qt::Key_Down);
        QCOMPARE(dlg.itemIndex(), 1);
        QVERIFY(!dlg.GroupBox1->isEnabled());
    }

    void convBWThreshold_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("automatic");
        // threshold() returns no value when the text is refused (-2 in the data) and -1 when the
        // automatic button is down.
        QTest::addColumn<int>("want");  // -2: refused
        QTest::newRow("typed") << "128" << false << 128;
        QTest::newRow("spaces") << " 7 " << false << 7;
        QTest::newRow("bounds low") << "0" << false << 0;
        QTest::newRow("bounds high") << "255" << false << 255;
        // Empty or non-numeric text counts as 0. Only 0 to 255 are accepted, so 256 and -3 are
        // refused.
        QTest::newRow("empty counts as 0") << "" << false << 0;
        QTest::newRow("no number counts as 0") << "abc" << false << 0;
        QTest::newRow("above 255") << "256" << false << -2;
        QTest::newRow("negative") << "-3" << false << -2;
        // With the automatic button down the typed text is ignored, even one out of range.
        QTest::newRow("automatic ignores the edit") << "300" << true << -1;
    }

    void convBWThreshold() {
        QFETCH(QString, typed);
        QFETCH(bool, automatic);
        QFETCH(int, want);
        TfConvBW dlg;
        dlg.Edit1->setText(typed);
        dlg.SpeedButton1->setChecked(automatic);
        const std::optional<int> t = dlg.threshold();
        if (want == -2) QVERIFY(!t);
        else QCOMPARE(t.value_or(-99), want);
    }

    void convBWDialogThroughTheRegistry() {
        Document doc;
        ParamValues p;
        vtl::test::whenShown<TfConvBW>([](TfConvBW* dlg) {
            dlg->Edit1->setText(QStringLiteral("128"));
            dlg->OKBtn->click();
        });
        QVERIFY(runDialog("ConverttoBW1", mainWindow, doc, p));
        QCOMPARE(p.choice("method"), 0);
        // OK with the first option and 128 typed gives method 0 and threshold 128.
        QCOMPARE(p.integer("threshold"), 128);

        // The dialog keeps its state: the threshold is still there; dithering chosen.
        p = ParamValues{};
        vtl::test::whenShown<TfConvBW>([](TfConvBW* dlg) {
            QCOMPARE(dlg->Edit1->text(), QStringLiteral("128"));
            dlg->RadioButton2->click();
            dlg->accept();
        });
        QVERIFY(runDialog("ConverttoBW1", mainWindow, doc, p));
        QCOMPARE(p.choice("method"), 1);

        p = ParamValues{};
        vtl::test::whenShown<TfConvBW>([](TfConvBW* dlg) {
            QCOMPARE(dlg->itemIndex(), 1);
            QVERIFY(!dlg->GroupBox1->isEnabled());
            dlg->RadioButton1->click();
            dlg->SpeedButton1->click();
            dlg->accept();
        });
        QVERIFY(runDialog("ConverttoBW1", mainWindow, doc, p));
        QCOMPARE(p.choice("method"), 0);
        // With the automatic button down the saved threshold is -1.
        QCOMPARE(p.integer("threshold"), -1);
        QCOMPARE(mainWindow->findChildren<TfConvBW*>().size(), 1);

        // A threshold out of range is refused with a message; Cancel does nothing.
        p = ParamValues{};
        vtl::test::whenShown<TfConvBW>([](TfConvBW* dlg) {
            dlg->SpeedButton1->click();
            dlg->Edit1->setText(QStringLiteral("300"));
            dlg->accept();
        });
        // Accepting an out-of-range threshold makes runDialog throw invalid_argument and write no
        // threshold.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, runDialog("ConverttoBW1", mainWindow, doc, p));
        QVERIFY(!p.has("threshold"));
        vtl::test::whenShown<TfConvBW>([](TfConvBW* dlg) { dlg->CancelBtn->click(); });
        // Cancel returns false and records no method.
        QVERIFY(!runDialog("ConverttoBW1", mainWindow, doc, p));
        QVERIFY(!p.has("method"));
    }

    // ---- Reduce colours ------------------------------------------------------

    void reduceColorsQuery_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("colors");
        // Any whole number is taken as it stands, including values below 3, negative ones and ones
        // above 1024. Spaces around it are trimmed.
        QTest::newRow("16") << "16" << true << false << 16;
        QTest::newRow("spaces around") << " 256 " << true << false << 256;
        QTest::newRow("below 3 dithers") << "2" << true << false << 2;
        QTest::newRow("negative dithers") << "-5" << true << false << -5;
        QTest::newRow("above 1024 leaves the picture") << "5000" << true << false << 5000;
        QTest::newRow("cancel") << "16" << false << false << 0;
        // Empty text, letters, decimals, trailing words and numbers too large for an int are all
        // refused.
        QTest::newRow("empty") << "" << true << true << 0;
        QTest::newRow("letters") << "abc" << true << true << 0;
        QTest::newRow("decimal") << "12.5" << true << true << 0;
        QTest::newRow("digits and letters") << "16 colours" << true << true << 0;
        QTest::newRow("beyond a whole number") << "99999999999" << true << true << 0;
    }

    void reduceColorsQuery() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(bool, refused);
        QFETCH(int, colors);
        Document doc;
        ParamValues p;
        // The query is a plain QInputDialog for text with these title and label texts, and it
        // opens empty each time.
        vtl::test::whenShown<QInputDialog>([typed, accepted](QInputDialog* q) {
            QCOMPARE(q->windowTitle(), QStringLiteral("Reduce Colors"));
            QCOMPARE(q->labelText(), QStringLiteral("Insert colors of image:"));
            QCOMPARE(q->inputMode(), QInputDialog::TextInput);
            QVERIFY(q->textValue().isEmpty());
            q->setTextValue(typed);
            // Rejecting the query, as in the cancel row, must leave the parameters untouched.
            if (accepted) q->accept();
            else q->reject();
        });
        if (refused) {
            try {
                // When the text is refused, runDialog throws invalid_argument and does not return
                // false.
                runDialog("Reducecolors1", mainWindow, doc, p);
                QFAIL("bad text was taken");
            } catch (const std::invalid_argument& e) {
                // A message for the user, naming what was typed.
                const QString message = QString::fromUtf8(e.what());
                // The message holds a fixed wording and, when anything was typed, the trimmed text
                // itself.
                QVERIFY(message.contains(QStringLiteral("颜色数")));
                if (!typed.isEmpty()) QVERIFY(message.contains(typed.trimmed()));
            }
            QVERIFY(!p.has("colors"));
            return;
        }
        QCOMPARE(runDialog("Reducecolors1", mainWindow, doc, p), accepted);
        QCOMPARE(p.has("colors"), accepted);
        // An accepted whole number is stored under "colors" unchanged.
        if (accepted) QCOMPARE(p.integer("colors"), colors);
        // A transient query: nothing of it stays.
        QVERIFY(mainWindow->findChildren<QInputDialog*>().isEmpty());
    }
};

QTEST_MAIN(ColorDialogsTest)
#include "ColorDialogsTest.moc"
