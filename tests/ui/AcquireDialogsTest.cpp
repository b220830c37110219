/*
 * Checks the scanner dialogs against SANE's test backend, which initTestCase sets up once for the
 * process with two virtual devices. The source dialog lists both devices and returns the chosen
 * name, or an empty name after Cancel. The options dialog gives each device option a control of
 * its own, found by option name, and groups them by the device's groups. Changes made in a control
 * are written straight to the device, and the dialog follows when a change makes another option
 * active. Modal runs are driven through whenShown.
 */
#include "acquire/DataSource.h"
#include "acquire/SaneDevice.h"
#include "support/ModalDialog.h"
#include "support/SaneTestConfig.h"
#include "ui/AcquireDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vtl;

class AcquireDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Must run before any device is opened, because SANE reads its configuration folder only once
    // per process.
    void initTestCase() { sanetest::useSaneConfig(true); }

    void sourceDialogListsTheDevicesAndReturnsTheChosenName() {
        const auto list = TDataSource::sources();
        QCOMPARE(list.size(), std::size_t{2});
        // The second argument preselects row 1, which the next checks confirm.
        TSourceSelectDialog dlg(list, 1);
        QCOMPARE(dlg.SourceList->count(), 2);
        QCOMPARE(dlg.SourceList->currentRow(), 1);
        QVERIFY(dlg.SourceList->item(0)->text().contains(QStringLiteral("test:0")));
        QVERIFY(!dlg.SourceList->accessibleName().isEmpty());
        test::whenShown<TSourceSelectDialog>([](TSourceSelectDialog* d) {
            d->SourceList->setCurrentRow(0);
            d->accept();
        });
        // exec() returns once the queued action has picked row 0 and accepted.
        dlg.exec();
        QCOMPARE(dlg.chosenName(), QStringLiteral("test:0"));
        test::whenShown<TSourceSelectDialog>([](TSourceSelectDialog* d) { d->reject(); });
        dlg.exec();
        QVERIFY(dlg.chosenName().isEmpty());
    }

    void optionsDialogShowsTheDevicesOptions() {
        SaneDevice dev("test:0");
        TDeviceOptionsDialog dlg(dev, QStringLiteral("test:0"));
        auto* mode = qobject_cast<QComboBox*>(dlg.control(QStringLiteral("mode")));
        QVERIFY(mode);
        // The resolution of 10 comes from the test.conf written by useSaneConfig, and its maximum
        // of 1200 is the backend's own.
        QCOMPARE(mode->currentText(), QStringLiteral("Gray"));
        QCOMPARE(mode->accessibleName(), QStringLiteral("Scan mode"));
        auto* res = qobject_cast<QDoubleSpinBox*>(dlg.control(QStringLiteral("resolution")));
        QVERIFY(res);
        QCOMPARE(res->value(), 10.0);
        QCOMPARE(res->maximum(), 1200.0);
        QVERIFY(qobject_cast<QComboBox*>(dlg.control(QStringLiteral("depth"))));  // a word list
        QVERIFY(qobject_cast<QCheckBox*>(dlg.control(QStringLiteral("hand-scanner"))));
        QVERIFY(qobject_cast<QPushButton*>(dlg.control(QStringLiteral("print-options"))));
        // The device's groups are group boxes; inactive options are disabled.
        bool geometry = false;
        for (auto* g : dlg.findChildren<QGroupBox*>()) geometry |= g->title() == QStringLiteral("Geometry");
        QVERIFY(geometry);
        QVERIFY(!dlg.control(QStringLiteral("three-pass"))->isEnabled());
    }

    void changesGoToTheDeviceAndTheDialogFollowsIt() {
        SaneDevice dev("test:0");
        TDeviceOptionsDialog dlg(dev, QStringLiteral("test:0"));
        auto* mode = qobject_cast<QComboBox*>(dlg.control(QStringLiteral("mode")));
        mode->setCurrentText(QStringLiteral("Color"));
        // setCurrentText does not emit textActivated, which Qt sends only for user choices, so the
        // test emits it to reach the dialog's handler.
        emit mode->textActivated(QStringLiteral("Color"));
        QCOMPARE(dev.text("mode"), std::string("Color"));
        // Polled, and the control looked up afresh on each try, because the dialog's response to
        // the mode change may come later through the event loop.
        QTRY_VERIFY(dlg.control(QStringLiteral("three-pass")) && dlg.control(QStringLiteral("three-pass"))->isEnabled());

        auto* res = qobject_cast<QDoubleSpinBox*>(dlg.control(QStringLiteral("resolution")));
        res->setValue(75);
        // setValue emits valueChanged, and the new value must reach the device at once, with no OK
        // step.
        QCOMPARE(dev.number("resolution"), 75.0);

        auto* hand = qobject_cast<QCheckBox*>(dlg.control(QStringLiteral("hand-scanner")));
        hand->setChecked(true);
        // A checked box reaches the device as the text "1".
        QCOMPARE(dev.text("hand-scanner"), std::string("1"));
    }
};

QTEST_MAIN(AcquireDialogsTest)
#include "AcquireDialogsTest.moc"
