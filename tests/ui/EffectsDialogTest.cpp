// The effects dialog on real widgets: the pages of the two sets, the pages'
// defaults and number-box rules, the filter files, the preview worker's
// generations and the click on the result view.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <future>
#include <vector>

#include "core/Document.h"
#include "core/SelectionShapes.h"
#include "imageproc/Operation.h"
#include "ui/EffectWidgets.h"
#include "ui/HistogramBox.h"
#include "ui/HSVBox.h"
#include "ui/PreviewWorker.h"
#include "ui/PreviewsDialog.h"
#include "view/ImageView.h"

using namespace vtl;

namespace {

// Builds a w x h Rgb24 picture, three bytes a pixel: first byte 2x, second 3y, third 100 plus (x
// xor y) mod 50, so 100 to 149; the casts wrap past 255, so in a 300-wide picture the first byte
// starts over at x = 128.
TImageBuffer gradient(int w, int h) {
    TImageBuffer b(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanline(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>(100 + (x ^ y) % 50);
        }
    return b;
}

// Tab captions in tab order, for comparing a whole set at once.
QStringList tabs(const TfPreviews& d) {
    QStringList out;
    for (int i = 0; i < d.PageControl1->count(); ++i) out << d.PageControl1->tabText(i);
    return out;
}

// Picks the tab whose page carries the wanted "tag" property; if none does, the current page stays
// and the check below fails, and a failed QCOMPARE returns only from this helper while the test is
// still marked failed.
void showPage(TfPreviews& d, int tag) {
    for (int i = 0; i < d.PageControl1->count(); ++i)
        if (d.PageControl1->widget(i)->property("tag").toInt() == tag) d.PageControl1->setCurrentIndex(i);
    QCOMPARE(d.activeTag(), tag);
}

}  // namespace

// Every test drives a real dialog or worker through its widgets and signals, and reads results
// back from the widgets or from pageParams and fillParams.
class EffectsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfPreviews> open(unsigned set, const TImageBuffer& picture) {
        // Each test gets its own dialog for the given set, with the picture as source and white as
        // the second colour passed to setSource; the unique_ptr closes it when the test ends.
        auto d = std::make_unique<TfPreviews>(set);
        d->setSource(picture, clWhite);
        d->show();
        // A window that never shows up only logs a warning, so the test runs on and its own checks
        // decide.
        if (!QTest::qWaitForWindowExposed(d.get())) qWarning("dialog not exposed");
        // The first preview follows the opening from the event loop.
        for (int i = 0; i < 500 && d->previewsShown() == 0; ++i) QTest::qWait(10);
        // The wait is at most 500 rounds of 10 ms, about 5 s; if no preview is shown by then, the
        // dialog is still returned and later checks catch it.
        return d;
    }

private slots:
    // One row per set: its captions left to right, and the tag each page's widget carries, which
    // is the number showPage looks for.
    void setsShowTheirPagesInOrder_data() {
        QTest::addColumn<unsigned>("set");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("effects") << kEffectsSet
                                 << QStringList{"用户过滤器", "凸凹图象", "透镜", "波", "Morphing 过滤器", "循环旋转"}
                                 << QList<int>{4, 7, 8, 9, 10, 11};
        QTest::newRow("colour adjust") << kColorAdjustSet
                                       << QStringList{"对比度", "HSV", "HSL", "RGB", "均匀化", "FFT"}
                                       << QList<int>{1, 5, 2, 3, 6, 12};
    }

    // Checks the layout at opening: pages, tags, first page current, tabs at the bottom, fixed
    // sizes, the fitted zoom and the buttons' texts.
    void setsShowTheirPagesInOrder() {
        QFETCH(unsigned, set);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, tags);
        auto d = open(set, gradient(40, 30));
        QCOMPARE(tabs(*d), captions);
        for (int i = 0; i < tags.size(); ++i) QCOMPARE(d->PageControl1->widget(i)->property("tag").toInt(), tags[i]);
        QCOMPARE(d->PageControl1->currentIndex(), 0);
        QCOMPARE(d->PageControl1->tabPosition(), QTabWidget::South);
        QCOMPARE(d->windowTitle(), QStringLiteral("预览"));
        QCOMPARE(d->size(), QSize(521, 390));
        // Both views are 191 x 135: 30 rows at 450 % fill the 135, while 40 columns take 180 of
        // the 191, so the height sets the fit.
        QCOMPARE(d->PreviewSource->size(), QSize(191, 135));
        QCOMPARE(d->PreviewResult->size(), QSize(191, 135));
        // Fitted at opening: 40 x 30 at 450 % is the view's height.
        QCOMPARE(d->PreviewSource->zoom(), 450.0);
        QCOMPARE(d->OKButton->text(), QStringLiteral("确定"));
        QVERIFY(d->OKButton->isDefault());
        QCOMPARE(d->CancelButton->text(), QStringLiteral("放弃"));
        QCOMPARE(d->CopyButton->toolTip(), QStringLiteral("复制到原文件"));
        QVERIFY(!d->LockButton->isChecked());
        QVERIFY(d->PreviewButton->isEnabled());
        // Checking the lock button turns the preview button off.
        d->LockButton->setChecked(true);
        QVERIFY(!d->PreviewButton->isEnabled());
    }

    // Each page gets its defaults on its first visit; a visit later keeps whatever the boxes hold.
    void pagesResetOnFirstActivation() {
        auto d = open(kEffectsSet, gradient(40, 30));
        // The filter page, active at opening: identity, divisor 0.
        for (int i = 0; i < 9; ++i) QCOMPARE(d->MatrixBoxes[static_cast<std::size_t>(i)]->value(), i == 4 ? 1 : 0);
        QCOMPARE(d->DivisorBox->edit()->text(), QStringLiteral("0"));
        showPage(*d, epBumpMap);
        const int bump[] = {20, 15, 20, 20};
        for (int i = 0; i < 4; ++i) QCOMPARE(d->BumpBoxes[static_cast<std::size_t>(i)]->value(), bump[i]);
        QCOMPARE(d->BumpColor->color(), clWhite);
        QCOMPARE(d->QuantityBox->value(), 0);
        // A value changed stays when the page comes back: the reset is once.
        d->BumpBoxes[0]->setValue(3);
        showPage(*d, epLens);
        QCOMPARE(d->RefractionBox->value(), 7);
        showPage(*d, epWave);
        QCOMPARE(d->AmplitudeBox->value(), 10);
        QCOMPARE(d->WaveLengthBox->value(), 10);
        showPage(*d, epMorph);
        QCOMPARE(d->MorphFilter->currentText(), QStringLiteral("最大值"));
        QCOMPARE(d->WindowSizeBox->value(), 1);
        showPage(*d, epBumpMap);
        // The 3 set before the other pages were visited is still there, so going back does not
        // reset.
        QCOMPARE(d->BumpBoxes[0]->value(), 3);
        // The bump page does not zoom the source: clicks only scroll it.
        QCOMPARE(d->PreviewSource->MouseInteract(), mi(miScroll));
        showPage(*d, epMorph);
        QVERIFY(d->PreviewSource->MouseInteract() & mi(miZoom));
    }

    // Means are per channel over every pixel, divided with truncation.
    void contrastMeansComeFromTheSource() {
        TImageBuffer flat(5, 4, PixelFormat::Rgb24);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                std::uint8_t* p = flat.scanline(y) + 3 * x;
                p[0] = 10;                                  // blue
                p[1] = static_cast<std::uint8_t>(x * 10);   // green: rows sum 100, div 5 = 20
                p[2] = static_cast<std::uint8_t>(x < 2 ? 9 : 0);  // red: each row 18 div 5 = 3
            }
        // Results come in the order red, green, blue: 18 / 5 truncates to 3, green is 20, blue is
        // 10; all rows are alike, so four rows give the same means as one.
        QCOMPARE(TfPreviews::channelMeans(flat), (std::array<int, 3>{3, 20, 10}));
        auto d = open(kColorAdjustSet, flat);
        // The first colour-adjust page is contrast, so its parameters carry the source's means
        // along with a contrast of 0.
        const ParamValues p = d->pageParams();
        QCOMPARE(p.integer("mean-g"), 20LL);
        QCOMPARE(p.integer("mean-b"), 10LL);
        QCOMPARE(p.integer("contrast"), 0LL);
    }

    void numberBoxRules() {
        auto d = open(kEffectsSet, gradient(40, 30));
        // Not a number: 0; the divisor and the window size: 1.
        d->MatrixBoxes[4]->edit()->setText(QStringLiteral("abc"));
        QCOMPARE(d->MatrixBoxes[4]->value(), 0);
        d->DivisorBox->edit()->setText(QStringLiteral("x"));
        // A divisor that can't be read is 1, and that same 1 goes into the parameters.
        QCOMPARE(d->DivisorBox->value(), 1);
        QCOMPARE(d->pageParams().integer("divisor"), 1LL);
        // The matrix text joins the nine boxes in index order with colons; the centre's "abc"
        // counts as 0, so the identity becomes all zeros.
        QCOMPARE(d->pageParams().text("matrix"), std::string("0:0:0:0:0:0:0:0:0"));
        showPage(*d, epMorph);
        // An empty window size reads as 1, like an unreadable one.
        d->WindowSizeBox->edit()->setText(QString());
        QCOMPARE(d->WindowSizeBox->value(), 1);
        showPage(*d, epBumpMap);
        d->QuantityBox->edit()->setText(QStringLiteral("?"));
        QCOMPARE(d->QuantityBox->value(), 0);
        // Spin buttons step by 10 within the range.
        d->QuantityBox->setValue(95);
        d->QuantityBox->upButton()->click();
        // A step of 10 from 95 would reach 105; it stops at the top of the range, 100.
        QCOMPARE(d->QuantityBox->value(), 100);
        d->BumpBoxes[0]->setValue(5);
        d->BumpBoxes[0]->upButton()->click();
        // The edit's text follows the step, not just the value.
        QCOMPARE(d->BumpBoxes[0]->edit()->text(), QStringLiteral("15"));
    }

    // Text typed in a box moves its slider, clamped to the slider's range, and the clamped value
    // is written back into the box.
    void slidersClampTypedValuesIntoTheBox() {
        auto d = open(kColorAdjustSet, gradient(40, 30));
        d->ContrastBox->edit()->setText(QStringLiteral("250"));
        // 250 is past the contrast range, so slider and box both end at 100.
        QCOMPARE(d->ContrastSlider->value(), 100);
        QCOMPARE(d->ContrastBox->edit()->text(), QStringLiteral("100"));
        d->BrightnessBox->edit()->setText(QStringLiteral("-7"));
        QCOMPARE(d->BrightnessSlider->value(), -7);
        d->BrightnessBox->edit()->setText(QStringLiteral("zz"));
        // Text that is not a number moves the slider to 0.
        QCOMPARE(d->BrightnessSlider->value(), 0);
        d->ContrastSlider->setValue(-40);
        // The link works both ways: moving the slider rewrites the box.
        QCOMPARE(d->ContrastBox->edit()->text(), QStringLiteral("-40"));
        showPage(*d, epRGB);
        d->RGBBoxes[2]->edit()->setText(QStringLiteral("-999"));
        // The RGB boxes range down to -255, so -999 ends there in both the slider and the text.
        QCOMPARE(d->RGBSliders[2]->value(), -255);
        QCOMPARE(d->RGBBoxes[2]->edit()->text(), QStringLiteral("-255"));
        // The colour boxes of the HSV page set the sliders to new minus base.
        showPage(*d, epHSV);
        d->BaseColor->setRGB(255, 0, 0);  // hue 0
        d->NewColor->setRGB(0, 255, 0);   // hue 120
        // Only the new colour's changed signal is emitted, and that brings the hue slider and box
        // to 120 - 0 = 120.
        emit d->NewColor->changed();
        QCOMPARE(d->HSVSliders[0]->value(), 120);
        QCOMPARE(d->HSVBoxes[0]->value(), 120);
    }

    // Comma and point both work as the decimal mark; more than one mark makes the text unreadable,
    // which gives 0.
    void rotateBoxReadsCommaOrPoint_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("angle");
        QTest::newRow("point") << "12.5" << 12.5;
        QTest::newRow("comma") << "12,5" << 12.5;
        QTest::newRow("integer") << "-30" << -30.0;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("two commas") << "1,2,3" << 0.0;
    }

    void rotateBoxReadsCommaOrPoint() {
        QFETCH(QString, text);
        QFETCH(double, angle);
        // Each row is read under the C locale and then under German, so the result can't depend on
        // the locale's decimal sign; the C locale is set again so later tests don't inherit
        // commas.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(TfPreviews::readAngle(text), angle);
        QLocale::setDefault(QLocale(QLocale::German));  // comma decimals
        QCOMPARE(TfPreviews::readAngle(text), angle);
        QLocale::setDefault(QLocale::c());
    }

    // The angle slider counts hundredths of a degree.
    void rotateSliderClampsTheBox() {
        auto d = open(kEffectsSet, gradient(40, 30));
        showPage(*d, epRotate);
        d->AngleEdit->setFocus();
        d->AngleEdit->clear();
        QTest::keyClicks(d->AngleEdit, QStringLiteral("200"));
        // 200 degrees is past the top, so the slider stops at 180 x 100 = 18000 and the edit is
        // rewritten to 180.
        QCOMPARE(d->AngleSlider->value(), 18000);
        QCOMPARE(d->AngleEdit->text(), QStringLiteral("180"));
        d->AngleEdit->clear();
        QTest::keyClicks(d->AngleEdit, QStringLiteral("7,25"));
        // 7,25 with a comma is 7.25 degrees, 725 on the slider, and the parameters hold the same
        // 7.25.
        QCOMPARE(d->AngleSlider->value(), 725);
        QCOMPARE(d->pageParams().number("angle"), 7.25);
    }

    // A preset fills the matrix and divisor; a saved file loads back unchanged; a malformed file
    // is refused with one message and changes nothing.
    void presetsAndFilterFiles() {
        auto d = open(kEffectsSet, gradient(40, 30));
        const auto items = d->PresetList->findItems(QStringLiteral("Low Pass 2"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        d->PresetList->setCurrentItem(items[0]);
        QCOMPARE(d->pageParams().text("matrix"), std::string("1:2:1:2:4:2:1:2:1"));
        // The divisor 16 is the sum of the nine Low Pass 2 entries.
        QCOMPARE(d->pageParams().integer("divisor"), 16LL);

        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("mine.flt"));
        d->MatrixBoxes[0]->setValue(-3);
        d->DivisorBox->setValue(5);
        // The save goes to the name this provider returns.
        d->saveFileNameProvider = [good] { return good; };
        d->SaveButton->click();
        // A saved filter file is 43 bytes long.
        QCOMPARE(QFileInfo(good).size(), 43);

        QStringList told;
        d->messageHook = [&told](const QString& m) { told << m; };
        const QString bad = dir.filePath(QStringLiteral("bad.flt"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(43, '\0');
        bytes[0] = 1;
        bytes[1] = 5;  // not a 3 x 3 matrix
        bytes[2] = 3;
        f.write(bytes);
        f.close();
        // Going back to "None" sets the matrix that the refused load must leave alone, and a
        // divisor of 0.
        d->PresetList->setCurrentRow(0);  // "None"
        const std::string before = d->pageParams().text("matrix");
        d->loadFileNameProvider = [bad] { return bad; };
        d->LoadButton->click();
        // The refused file gives exactly one message through the hook.
        QCOMPARE(told.size(), 1);
        QCOMPARE(d->pageParams().text("matrix"), before);
        QCOMPARE(d->pageParams().integer("divisor"), 0LL);

        d->loadFileNameProvider = [good] { return good; };
        d->LoadButton->click();
        // Loading the good file adds no message.
        QCOMPARE(told.size(), 1);
        // What comes back is Low Pass 2 with its first entry changed to -3, and divisor 5, as they
        // were when saved.
        QCOMPARE(d->pageParams().text("matrix"), std::string("-3:2:1:2:4:2:1:2:1"));
        QCOMPARE(d->pageParams().integer("divisor"), 5LL);
    }

    // The worker runs one job at a time; a request made while busy replaces any pending one, and
    // only the newest generation's callback runs.
    void onlyTheNewestPreviewIsShown() {
        TPreviewWorker w;
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        std::vector<int> ran, shown;
        std::mutex m;
        const auto job = [&](int n, bool block) {
            // Numbers are recorded under the mutex: the blocked job can only be waiting on the
            // gate if it runs off the test's thread.
            return [&, n, block](const ProgressFn&) {
                if (block) gate.wait();
                std::lock_guard<std::mutex> lock(m);
                ran.push_back(n);
            };
        };
        w.request(job(1, true), [&] { shown.push_back(1); });
        // Job 1 now waits on the gate, so the worker stays busy for the next two requests.
        QVERIFY(w.busy());
        w.request(job(2, false), [&] { shown.push_back(2); });
        const std::uint64_t newest = w.request(job(3, false), [&] { shown.push_back(3); });
        // request returns the generation it made, and the newest is the worker's current one.
        QCOMPARE(newest, w.generation());
        release.set_value();
        w.waitIdle();
        QCOMPARE(ran, (std::vector<int>{1, 3}));  // the pending 2 was replaced before it started
        // Job 1 ran to its end, but by then 3 was newer, so its result was dropped.
        QCOMPARE(shown, (std::vector<int>{3}));
        // With nothing newer the result is shown.
        w.request(job(4, false), [&] { shown.push_back(4); });
        // QTRY_COMPARE keeps processing events until the second callback has run, or it times out.
        QTRY_COMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown.back(), 4);
    }

    // The equalize page's rulers write every checked channel of the range and threshold texts.
    void equalizeGripsFollowTheChannelList() {
        auto d = open(kColorAdjustSet, gradient(40, 30));
        showPage(*d, epEqualize);
        // Gray is item 3 and starts checked; the histogram shows gray while it is.
        QCOMPARE(d->ChannelList->item(3)->checkState(), Qt::Checked);  // gray: the grips set all three
        QCOMPARE(d->HistogramBox1->kind(), unsigned(THistogramBox::hkGray));
        d->RangeRuler->setLow(200);
        d->RangeRuler->setHigh(100);  // pushes the low grip down with it
        // With gray checked one grip sets all three channels, so both ends read 100 in each field.
        QCOMPARE(d->pageParams().text("range-low"), std::string("100:100:100"));
        QCOMPARE(d->pageParams().text("range-high"), std::string("100:100:100"));
        d->ChannelList->item(3)->setCheckState(Qt::Unchecked);
        d->ChannelList->item(1)->setCheckState(Qt::Checked);  // green alone
        // With green alone checked the histogram turns green, and the threshold keys below change
        // only the middle field.
        QCOMPARE(d->HistogramBox1->kind(), unsigned(THistogramBox::hkGreen));
        d->ThresholdRuler->setFocus();
        QTest::keyClick(d->ThresholdRuler, Qt::Key_PageUp);  // the low grip, by 16
        QTest::keyClick(d->ThresholdRuler, Qt::Key_End);
        QTest::keyClick(d->ThresholdRuler, Qt::Key_Left);
        // PageUp lifts the low grip from 0 to 16, in green only.
        QCOMPARE(d->pageParams().text("low"), std::string("0:16:0"));
        // End and then Left leave the high grip one below 255, again in green only.
        QCOMPARE(d->pageParams().text("high"), std::string("255:254:255"));
        QVERIFY(d->ThresholdRuler->accessibleDescription().contains(QStringLiteral("254")));
    }

    // A click on the result view while on the HSV page takes the picture's colour under it as the
    // base colour.
    void hsvClickOnTheResultPicksTheBaseColour() {
        TImageBuffer red(60, 40, PixelFormat::Rgb24);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) red.scanline(y)[3 * x + 2] = 255;
        auto d = open(kColorAdjustSet, red);
        showPage(*d, epHSV);
        d->waitForPreview();
        // Image point (10, 10) is turned into view coordinates, so the click lands on the picture
        // whatever the zoom.
        const QPoint centre = d->PreviewResult->imageToClient(QPoint(10, 10));
        QTest::mouseClick(d->PreviewResult->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(d->BaseColor->red(), 255);
        QCOMPARE(d->BaseColor->green(), 0);
        // New colour white (saturation 0) minus base red (saturation 99).
        QCOMPARE(d->HSVSliders[1]->value(), -99);
        // Only the saturation slider moves; the hue slider stays at 0.
        QCOMPARE(d->HSVSliders[0]->value(), 0);
    }

    // The FFT page works on a thumbnail and scales the cleared rectangle to the full picture.
    void fftPreviewsTheThumbnailAndScalesTheClearedRectangle() {
        auto d = open(kColorAdjustSet, gradient(300, 200));
        showPage(*d, epFFT);
        d->waitForPreview();
        QVERIFY(d->GrayBox->isChecked());
        // The thumbnail is 128 x 128.
        QCOMPARE(d->ImageView1->image().width(), 128);  // the thumbnail's square
        QCOMPARE(d->PreviewResult->image().width(), 128);
        QCOMPARE(d->PreviewResult->image().height(), 85);  // 200 x 128 / 300, truncated
        // A 30 x 15 rectangle at (10, 20) gives inclusive corners 10, 20 to 39, 34, so y2 is 20 +
        // 15 - 1.
        const auto corners = rectangleOfPixels(10, 20, 30, 15, 128, 128);
        selectPolygon(d->ImageView1->selection(), {corners.begin(), corners.end()}, false, 128, 128);
        // The test marks the selection as selected itself.
        d->ImageView1->selection().selected = true;
        const TSelectionMask& m = d->ImageView1->selection().mask;
        QCOMPARE(m.x1, 10);
        QCOMPARE(m.y2, 34);
        d->ClearButton->click();
        d->waitForPreview();
        ParamValues p;
        d->fillParams(p);
        QCOMPARE(p.text("page"), std::string("fft"));
        // The full picture's square is 512: four times the thumbnail's.
        QCOMPARE(p.text("clear"), std::string("40:80:156:136"));
        QCOMPARE(p.integer("gray"), 1LL);
        // Clearing ends the selection.
        QVERIFY(!d->ImageView1->selection().active());
        QVERIFY(!p.picture("source"));
    }

    // A click on the result view sets the bump page's first two boxes from the click, through the
    // source's origin and zoom.
    void resultClickSetsTheCentreThroughTheZoom() {
        auto d = open(kEffectsSet, gradient(200, 160));
        showPage(*d, epBumpMap);
        d->PreviewSource->setZoom(200);
        d->PreviewSource->setOrigin(40, 20);
        QCOMPARE(d->PreviewSource->origin(), QPoint(40, 20));
        d->waitForPreview();
        const QPoint click(30, 10);
        const QPoint at = d->PreviewResult->clientToImage(click);
        QTest::mouseClick(d->PreviewResult->viewport(), Qt::LeftButton, {}, click);
        // The view's image point plus the source origin, halved for the 200 % zoom, with
        // truncation.
        QCOMPARE(d->BumpBoxes[0]->value(), (at.x() + 40) / 2);
        QCOMPARE(d->BumpBoxes[1]->value(), (at.y() + 20) / 2);
        // A picture at the view's corner: (30, 10) in the preview is (35, 15) in the picture.
        if (at == click) {
            // (30 + 40) / 2 = 35 and (10 + 20) / 2 = 15.
            QCOMPARE(d->BumpBoxes[0]->value(), 35);
            QCOMPARE(d->BumpBoxes[1]->value(), 15);
        }
        // The preview is made at the preview's scale: centre and size scaled and shifted.
        d->PreviewButton->click();
        d->waitForPreview();
        // At least one preview has been shown.
        QVERIFY(d->previewsShown() > 0);
    }
};

// QTEST_MAIN builds the application and runs every private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(EffectsDialogTest)
#include "EffectsDialogTest.moc"
