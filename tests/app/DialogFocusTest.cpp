// Keyboard users reach every control of every dialog with Tab.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "acquire/SaneLibrary.h"
#include "app/HelpWindow.h"
#include "app/PowerForm.h"
#include "app/UserDatabase.h"
#include "core/ImageBuffer.h"
#include "core/SaveParams.h"
#include "imagefiles/gui/IOPrevForm.h"
#include "ui/AcquireDialogs.h"
#include "ui/ColorSelDialog.h"
#include "ui/ConvBWDialog.h"
#include "ui/EffectWidgets.h"
#include "ui/HSVBox.h"
#include "ui/HiddenTextForm.h"
#include "ui/HistogramDialog.h"
#include "ui/MergeDialog.h"
#include "ui/PreviewsDialog.h"
#include "ui/PrintForm1.h"
#include "ui/PrintForm2.h"
#include "ui/ResizeDialog.h"
#include "ui/RotateDialog.h"
#include "view/ZoomPropDialog.h"

using namespace vtl;

namespace {

// What a keyboard user must reach: the standard input widgets and our own
// interactive ones. Editors inside a control (a spin box's line edit) count as
// the control; the step buttons of a number box are left to its arrow keys.
bool isControl(const QWidget* w) {
    // QScrollBar is a QAbstractSlider, so it is excluded before the general check would count it
    // as a control.
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const THSVBox*>(w) || qobject_cast<const TEqualizeRuler*>(w);
}

// Walks the parents up to, but not including, top; a widget inside a control or a TNumberBox is
// left to that outer widget.
bool insideControlOrNumberBox(const QWidget* w, const QWidget* top) {
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (isControl(p) || qobject_cast<const TNumberBox*>(p)) return true;
    return false;
}

// Builds a label from the class name, then the object name, a button's text in quotes and the
// accessible name in brackets, each only when present.
QString describe(const QWidget* w) {
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) s += QLatin1Char(' ') + w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) s += QStringLiteral(" \"%1\"").arg(b->text());
    if (!w->accessibleName().isEmpty()) s += QStringLiteral(" [%1]").arg(w->accessibleName());
    return s;
}

// Focuses the first widget of the window's focus chain that Tab stops at.
QWidget* focusFirst(QWidget* window) {
    // Goes once round the focus chain, from the window back to itself; if no widget is visible,
    // enabled and takes Tab focus, focus is unchanged and whatever focusWidget returns comes back,
    // possibly null.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    return QApplication::focusWidget();
}

// Presses Tab round the window from its first stop and lists the visible, enabled
// controls it never reaches, and the fields it reaches only after the default button.
QStringList unreached(QWidget* window) {
    // Tab key clicks move focus only in an active window; a window that never becomes active gets
    // a warning, and the check still runs.
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) qWarning("window not active");
    QSet<const QWidget*> seen;
    QList<const QWidget*> order;  // first visits, in Tab order
    focusFirst(window);
    // 400 presses bound the walk; a dialog with fewer stops goes round its chain several times,
    // and seen keeps repeats out.
    for (int i = 0; i < 400; ++i) {
        QWidget* f = QApplication::focusWidget();
        // When focus is lost or lands in another window, the walk restarts from the first stop.
        if (!f || f->window() != window) f = focusFirst(window);
        if (!f) break;
        // The focused widget and all its ancestors are marked seen, so a spin box counts as
        // reached when its inner line edit takes focus; order records controls only on their first
        // visit.
        for (const QWidget* w = f; w && w != window; w = w->parentWidget()) {
            if (!seen.contains(w) && isControl(w)) order << w;
            seen.insert(w);
        }
        QTest::keyClick(f, Qt::Key_Tab);
    }
    QStringList out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->isVisibleTo(window) || !w->isEnabled() || insideControlOrNumberBox(w, window))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // Qt's own parts
        if (seen.contains(w)) continue;
        // One stop per group of exclusive buttons, as everywhere: Tab reaches the checked
        // one, the arrow keys the others.
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            // Exclusive buttons form a group either through an exclusive QButtonGroup or as
            // auto-exclusive siblings under one parent; reaching any member counts for the whole
            // group.
            QList<QAbstractButton*> group;
            if (b->group() && b->group()->exclusive()) group = b->group()->buttons();
            else if (b->autoExclusive() && b->parentWidget())
                group = b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
            if (std::any_of(group.begin(), group.end(), [&](const QAbstractButton* o) { return seen.contains(o); }))
                continue;
        }
        out << describe(w);
    }
    // A sensible order: the fields come before the button that closes the dialog with them.
    const auto isDefault = [](const QWidget* w) {
        auto* b = qobject_cast<const QPushButton*>(w);
        return b && b->isDefault();
    };
    // The first default push button in Tab order; every later control that is neither a button nor
    // a tab bar is reported as coming after it.
    const auto def = std::find_if(order.begin(), order.end(), isDefault);
    // When no default button was reached, def equals end and the loop adds nothing.
    for (auto it = def; def != order.end() && it != order.end(); ++it)
        if (!qobject_cast<const QAbstractButton*>(*it) && !qobject_cast<const QTabBar*>(*it))
            out << describe(*it) + QStringLiteral(" after ") + describe(*def);
    return out;
}

TImageBuffer picture(int w, int h) {
    TImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) img.scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y);
    return img;
}

}  // namespace

class DialogFocusTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void tabReachesEveryControlOfTheCommandDialogs() {
        const struct {
            const char* what;
            std::function<QWidget*()> make;
        } dialogs[] = {
            {"选择颜色", [] { return new TfColorSel; }},
            {"旋转预览", [] { return new TfRotate; }},
            {"合并", [] { return new TfMergeDialog; }},
            {"直方图", [] { return new TfHistogram; }},
            {"转化为黑白图", [] { return new TfConvBW; }},
            {"调整大小", [] { return new TfResize; }},
            {"缩变属性", [] { return new TfZProp; }},
            {"隐含文本", [] { return new TForm1; }},
            {"帮助", [] { return new THelpWindow(QStringLiteral("vistranel.hlp")); }},
        };
        for (const auto& d : dialogs) {
            // Each dialog is owned here and deleted when its check ends, before the next one is
            // built.
            std::unique_ptr<QWidget> w(d.make());
            const QStringList missed = unreached(w.get());
            QVERIFY2(missed.isEmpty(), qPrintable(QString::fromUtf8(d.what) + ": " + missed.join(", ")));
        }
    }

    void tabReachesEveryControlOfEveryEffectPage() {
        const TImageBuffer pic = picture(64, 48);
        // Both effect sets are checked, each page on its own: only the current page's controls are
        // visible to the window, and unreached skips hidden ones.
        for (const unsigned set : {kEffectsSet, kColorAdjustSet}) {
            TfPreviews d(set);
            d.setSource(pic, clWhite);
            for (int page = 0; page < d.PageControl1->count(); ++page) {
                d.PageControl1->setCurrentIndex(page);
                const QStringList missed = unreached(&d);
                QVERIFY2(missed.isEmpty(),
                         qPrintable(d.PageControl1->tabText(page) + ": " + missed.join(", ")));
            }
        }
    }

    void tabReachesEveryControlOfTheFileAndStartDialogs() {
        // The save parameters, on each format's page.
        const TImageBuffer pic = picture(40, 30);
        for (const char* ext : {".jpg", ".tif", ".gif", ".bmp", ".pcx", ".png", ".tga", ".jp2"}) {
            // One save-parameter form per format, built on default parameters and the test
            // picture.
            TIOPrevForm params(SaveParams{}, &pic, ext);
            const QStringList missed = unreached(&params);
            QVERIFY2(missed.isEmpty(), qPrintable(QString::fromLatin1(ext) + ": " + missed.join(", ")));
        }
        // The scanner choice.
        TSourceSelectDialog sources({{"test:0", "Noname", "frontend-tester", "virtual device"},
                                     {"test:1", "Noname", "frontend-tester", "virtual device"}},
                                    0);
        QStringList missed = unreached(&sources);
        QVERIFY2(missed.isEmpty(), qPrintable("影像获取器: " + missed.join(", ")));
        // The login form, on a database of its own.
        const QString cwd = QDir::currentPath();
        // The login form reads the user database from the current folder, so one with a single
        // user is created in the temporary folder.
        QDir::setCurrent(dir.path());
        QVERIFY(QDir().mkpath(QStringLiteral("data")));
        TUserDatabase::create(sessionKeys().front(), kUserDatabaseFile).addRecord(std::string("alice"), std::string());
        {
            // The block destroys the login form before the current folder is restored.
            Tfrmpower login;
            missed = unreached(&login);
        }
        // The folder is restored before the verdict, so a failure does not leave the process in
        // the temporary folder.
        QDir::setCurrent(cwd);
        QVERIFY2(missed.isEmpty(), qPrintable("登入: " + missed.join(", ")));
    }

    void tabReachesEveryControlOfThePrintForms() {
        QPrinter printer;
        // A PDF printer with its output file in the temporary folder gives both print forms a
        // printer to work with.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("unused.pdf")));
        const TImageBuffer pic = picture(60, 40);
        TfPrintForm1 preview(&printer, pic);
        QStringList missed = unreached(&preview);
        QVERIFY2(missed.isEmpty(), qPrintable("预览: " + missed.join(", ")));
        TfPrintForm2 print(&printer, pic);
        missed = unreached(&print);
        QVERIFY2(missed.isEmpty(), qPrintable("打印: " + missed.join(", ")));
    }
};

QTEST_MAIN(DialogFocusTest)
#include "DialogFocusTest.moc"
