// The histogram dialog and its display: kinds and styles from the combos, the
// largest counter, the statistics of the chosen channel and the copied counts.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/HistogramBox.h"
#include "ui/HistogramDialog.h"

using namespace vtl;

namespace {

// 4 x 2: three pixels (200, 100, 50), five pure red.
TImageBuffer picture() {
    TImageBuffer img(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = img.scanline(y) + 3 * x;
            const bool first = y == 0 && x < 3;
            p[0] = first ? 50 : 0;
            p[1] = first ? 100 : 0;
            p[2] = first ? 200 : 255;
        }
    return img;
}

}  // namespace

class HistogramDialogTest : public QObject {
    Q_OBJECT
private slots:
    void controlsAsDesigned() {
        TfHistogram dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("直方图"));
        QCOMPARE(dlg.ComboBox1->count(), 4);
        QCOMPARE(dlg.ComboBox1->itemText(0), QStringLiteral("RGB (Gray)"));
        QCOMPARE(dlg.ComboBox1->itemText(3), QStringLiteral("Blue"));
        QCOMPARE(dlg.ComboBox2->itemText(1), QStringLiteral("Lines"));
        QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
        QCOMPARE(dlg.Button1->text(), QStringLiteral("&C关闭"));
        QVERIFY(dlg.Button1->isDefault());
        // kind() returns an unsigned, so the enumerator is wrapped in unsigned{} to give QCOMPARE
        // two operands of the same type.
        QCOMPARE(dlg.HistogramBox1->kind(), unsigned{THistogramBox::hkGray});
        QCOMPARE(dlg.HistogramBox1->style(), THistogramBox::hsBars);
        QVERIFY(!dlg.HistogramBox1->accessibleName().isEmpty());
        QVERIFY(!dlg.HistogramBox1->accessibleDescription().isEmpty());
    }

    // Gray values per pixel are taken from the comment below and not re-derived here; the mean is
    // (3 * 117 + 5 * 53) / 8 = (351 + 265) / 8 = 616 / 8 = 77.
    void channelStatisticsAndCopy() {
        Document doc;
        doc.image() = picture();
        TfHistogram dlg;
        dlg.HistogramBox1->bind(&doc);
        // recount runs after bind so that the largest counter and the statistics label checked
        // below come from the bound picture.
        dlg.recount();
        // Gray: three pixels of 117, five of 53.
        QCOMPARE(dlg.HistogramBox1->largest(), 5u);
        QVERIFY2(dlg.StatsLabel->text().contains(QStringLiteral("像素: 8")), qPrintable(dlg.StatsLabel->text()));
        QVERIFY(dlg.StatsLabel->text().contains(QStringLiteral("平均值: 77.00")));  // (3 * 117 + 5 * 53) / 8
        QVERIFY(dlg.StatsLabel->text().contains(QStringLiteral("众数: 53")));

        // Changing the combo alone updates the kind and the statistics label, with no further
        // recount call; the red bytes are 200 in three pixels and 255 in five.
        dlg.ComboBox1->setCurrentIndex(1);  // Red
        QCOMPARE(dlg.HistogramBox1->kind(), unsigned{THistogramBox::hkRed});
        QVERIFY(dlg.StatsLabel->text().contains(QStringLiteral("最小值: 200")));
        QVERIFY(dlg.StatsLabel->text().contains(QStringLiteral("最大值: 255")));
        dlg.ComboBox2->setCurrentIndex(1);
        QCOMPARE(dlg.HistogramBox1->style(), THistogramBox::hsLines);

        dlg.CopyButton->click();
        // trimmed drops surrounding whitespace before the split so the last cell is a bare count;
        // one cell per value 0..255.
        const QStringList cells = QApplication::clipboard()->text().trimmed().split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 256);
        // Cell index is the channel value: red 200 holds three pixels, red 255 holds five, and
        // unused values such as 0 hold zero.
        QCOMPARE(cells[200], QStringLiteral("3"));
        QCOMPARE(cells[255], QStringLiteral("5"));
        QCOMPARE(cells[0], QStringLiteral("0"));

        // Painting every kind in both styles, bound or not, does not fail.
        dlg.resize(400, 300);
        // Kinds 1, 2, 4 and 8 are single bits and 15 is all four together, each painted in both
        // styles.
        for (unsigned k : {1u, 2u, 4u, 8u, 15u}) {
            dlg.HistogramBox1->setKind(k);
            for (auto s : {THistogramBox::hsBars, THistogramBox::hsLines}) {
                dlg.HistogramBox1->setStyle(s);
                QVERIFY(!dlg.HistogramBox1->grab().isNull());
            }
        }
        // Unbinding and recounting leaves no counts, so largest() falls to 0 and painting must
        // still yield a pixmap.
        dlg.HistogramBox1->bind(nullptr);
        dlg.recount();
        QCOMPARE(dlg.HistogramBox1->largest(), 0u);
        QVERIFY(!dlg.HistogramBox1->grab().isNull());
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(HistogramDialogTest)
#include "HistogramDialogTest.moc"
