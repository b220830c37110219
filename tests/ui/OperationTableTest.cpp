// Every registered operation on 24-bit, 1-bit and an unsupported format, with
// no selection, a rectangle and an ellipse: undo restores the picture, a
// selection-limited operation leaves everything outside the selection's box
// alone, and the command-line step gives the same pixels as the command.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "cli/CliContext.h"
#include "imagefiles/ImageIO.h"
#include "imageproc/ClipboardDib.h"
#include "imageproc/Operation.h"
#include "ui/OperationRunner.h"
#include "ui/QtClipboard.h"

using namespace vtl;

namespace {

// The argument each operation's step is tried with; the command uses the same
// values. A new operation with a step must be entered here.
const std::map<std::string, std::string>& stepArguments() {
    // Maps an operation id to the argument its step and its command are both given; empty means
    // the step takes none. The markers FILE, BASE and PICTURE, are rewritten into real paths by
    // the test loop.
    static const std::map<std::string, std::string> args = {
        {"Undo1", ""},         {"CutItem", ""},        {"Clear1", ""},
        {"Crop1", ""},         {"PasteItem", "FILE"},  {"PastetoRect1", "FILE"},
        {"Rotate1", "30,interpolate"}, {"Flip", "v"},  {"Resize1", "40,25"},
        {"Resample1", "20,12,Lanczos3"},
        {"Negative1", ""},     {"Grayscale1", ""},     {"Reducecolors1", "16"},
        {"ConverttoBW1", "128"}, {"DitherBW", ""},     {"ConverttoTruecolor1", ""},
        {"Background1", "10,20,30"},
        {"Histogram1", ""},    {"Calccolornumber1", ""}, {"Edgedetection1", ""},
        {"GetRGBchannels1", "BASE.bmp"}, {"GetHSVchannels1", "BASE.bmp"},
        {"Merge1", "PICTURE,30"}, {"Hiddentext1", "hidden, text\nline 2"}, {"RevealData", ""}, {"HiddenCapacity", ""},
    };
    return args;
}

// A 30 x 20 picture per format: on 1-bit, blocks 3 wide and 2 high alternate; on 24-bit, each byte
// follows x, y or x*y, which wraps modulo 256 (29 * 19 = 551 stores 39); other formats get one
// byte per pixel, x + 7y.
TImageBuffer picture(PixelFormat f) {
    TImageBuffer img(30, 20, f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            if (f == PixelFormat::Bw1) {
                img.setBit(x, y, ((x / 3) + (y / 2)) % 2 != 0);
            } else if (f == PixelFormat::Rgb24) {
                std::uint8_t* p = img.scanline(y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(8 * x);
                p[1] = static_cast<std::uint8_t>(12 * y);
                p[2] = static_cast<std::uint8_t>(x * y);
            } else {
                img.scanline(y)[x] = static_cast<std::uint8_t>(x + 7 * y);
            }
        }
    return img;
}

// Paths go under the VTL_TEST_TMP directory with an optable- prefix, e.g. tmp("paste.bmp") ends in
// optable-paste.bmp.
std::string tmp(const std::string& name) { return std::string(VTL_TEST_TMP) + "/optable-" + name; }

const char* formatName(PixelFormat f) {
    // Names a format only for failure messages; any format other than Rgb24 and Bw1 is reported as
    // 8-bit grey.
    return f == PixelFormat::Rgb24 ? "24-bit" : f == PixelFormat::Bw1 ? "1-bit" : "8-bit grey";
}

}  // namespace

class OperationTableTest : public QObject {
    Q_OBJECT
private slots:
    void everyOperationOnEveryFormatAndSelection() {
        cli::StepTable steps;
        // Selection steps must be registered too, since runCase looks up "--select" in the same
        // table.
        cli::registerSelectionSteps(steps);
        cli::registerOperationSteps(steps);
        const std::string pasteFile = tmp("paste.bmp");
        const TImageBuffer pastePicture = picture(PixelFormat::Rgb24);
        // One paste file serves every case; it is saved once before the loop.
        QVERIFY(TImageIO().SaveToFile(pasteFile, pastePicture));

        const PixelFormat formats[] = {PixelFormat::Rgb24, PixelFormat::Bw1, PixelFormat::Gray8};
        // Each string is the --select argument: none, a rectangle and an ellipse.
        const char* selections[] = {"", "rect,5,4,12,9", "ellipse,15,10,8,6"};
        for (const auto& opPtr : operations().all()) {
            const Operation& op = *opPtr;
            const auto argIt = stepArguments().find(op.id);
            // Every operation with a step must have an argument entry; operations without one fall
            // through with an empty string.
            if (!op.step.empty()) QVERIFY2(argIt != stepArguments().end(), op.id.c_str());
            std::string arg = argIt == stepArguments().end() ? std::string() : argIt->second;
            if (arg == "FILE") arg = pasteFile;
            // "BASE.bmp" loses its four-letter marker and becomes tmp("split") + ".bmp", i.e.
            // optable-split.bmp.
            if (arg.starts_with("BASE")) arg = tmp("split") + arg.substr(4);  // where the channels are written
            // substr(7) keeps the comma, so "PICTURE,30" becomes the paste file's path followed by
            // ",30".
            if (arg.starts_with("PICTURE,")) arg = pasteFile + arg.substr(7);  // the merge partner's file
            for (PixelFormat f : formats)
                for (const char* sel : selections) {
                    const std::string what = op.id + " on " + formatName(f) + " selection '" + sel + "'";
                    runCase(op, arg, f, sel, steps, pastePicture, what);
                    // A failed QVERIFY2 returns only from runCase, so the loop checks the failure
                    // flag and stops at the first broken case.
                    if (QTest::currentTestFailed()) return;
                }
        }
    }

private:
    // Runs one operation, format and selection case: builds a command-line context, runs the same
    // operation on a document through the runner, checks undo, format refusal and the area outside
    // the selection, then runs the step and compares pixels.
    void runCase(const Operation& op, const std::string& arg, PixelFormat f, const std::string& sel,
                 const cli::StepTable& steps, const TImageBuffer& pastePicture, const std::string& what) {
        const QByteArray label = QByteArray::fromStdString(what);
        // The command line: one context through the selection step and the operation's step.
        cli::Context c;
        c.image = picture(f);
        c.doc.pictureChanged();
        // The 8-bit grey picture is never selected, so its cases always run without a selection.
        if (!sel.empty() && f != PixelFormat::Gray8) steps.find("--select")->run(c, sel);
        // The selection produced by the step is copied so the document below gets exactly the same
        // one.
        const TSelection selection = c.selection;

        // The command: a document with the same picture and selection, run as the menu runs it.
        auto doc = std::make_shared<Document>();
        doc->image() = picture(f);
        doc->pictureChanged();
        doc->selection() = selection;
        // A copy of the starting picture, compared against after the operation and after undo.
        const TImageBuffer before = doc->image();
        // Operations flagged as using the clipboard find the paste picture there as a DIB, giving
        // paste a known content.
        if (op.policy & kUsesClipboard) {
            TClipboard& cb = qtClipboard();
            QVERIFY2(cb.open(), label);
            cb.empty();
            cb.setDib(writeClipboardDib(pastePicture));
            cb.close();
        }
        // An operation without a step (an effects page) runs with its defaults.
        ParamValues params = defaultParams(op);
        // parseArguments returns its errors; an empty result means the argument string was
        // accepted.
        if (!op.step.empty()) QVERIFY2(parseArguments(op, arg, params).empty(), label);
        for (const auto& p : op.params)  // the dialog's choice: the picture the file holds
            if (p.type == ParamType::Picture) params.setPicture(p.key, std::make_shared<const TImageBuffer>(pastePicture));
        ApplyResult gui;
        bool done = false;
        // The runner works asynchronously; the callback moves the result out and raises done.
        operationRunner().start(doc, op, params, [&](ApplyResult& r) {
            gui = std::move(r);
            done = true;
        });
        // QTRY_VERIFY2 keeps processing events until the callback has run or both the document and
        // the runner report idle.
        QTRY_VERIFY2(done || (!doc->busy() && !operationRunner().running()), label);

        // A format the operation does not accept must leave the picture unchanged and put nothing
        // on the undo stack.
        if (!acceptsFormat(op.formats, f)) {
            QVERIFY2(doc->image().samePixels(before), label);
            QVERIFY2(!doc->undo().canUndo(), label);
        }
        // For picture-changing operations that save undo, the newest undo entry must equal the
        // starting picture in size and pixels.
        if (gui.changed && (op.policy & kSavesUndo) && op.kind == OperationKind::ChangesPicture) {
            QVERIFY2(doc->undo().canUndo(), label);
            Document undone;
            undone.image() = doc->undo().newest();
            QVERIFY2(undone.image().width() == before.width() && undone.image().height() == before.height(), label);
            QVERIFY2(undone.image().samePixels(before), label);
        }
        // Only checked when the picture kept its size, so pixel coordinates still line up.
        if ((op.policy & kSelectionLimited) && selection.active() && doc->image().width() == before.width() &&
            doc->image().height() == before.height()) {
            const TSelectionMask& m = selection.mask;
            for (int y = 0; y < before.height(); ++y)
                for (int x = 0; x < before.width(); ++x) {
                    // The mask box bounds are inclusive; pixels inside it may change freely.
                    if (x >= m.x1 && x <= m.x2 && y >= m.y1 && y <= m.y2) continue;
                    // 1-bit pictures compare single bits; other formats compare the three bytes
                    // starting at 3 * x.
                    const bool same = f == PixelFormat::Bw1
                                          ? doc->image().bit(x, y) == before.bit(x, y)
                                          : std::equal(before.scanline(y) + 3 * x, before.scanline(y) + 3 * x + 3,
                                                       doc->image().scanline(y) + 3 * x);
                    QVERIFY2(same, label);
                }
        }
        // Operations without a step have nothing more to compare.
        if (op.step.empty()) return;
        // The step runs on the same context, which still carries the selection made above.
        steps.find(op.step)->run(c, arg);
        // With a base parameter, the step leaves its picture alone and writes each non-empty
        // output to the base path minus its four-character extension, plus "-", the output name
        // without its first character, and ".bmp".
        if (op.param("base")) {
            // The step writes the new pictures to BASE-<name>.EXT and keeps its own.
            QVERIFY2(c.image.samePixels(before), label);
            for (std::size_t i = 0; i < gui.outputs.size(); ++i) {
                if (gui.outputs[i].empty()) continue;
                const std::string path = arg.substr(0, arg.size() - 4) + "-" + gui.outputNames[i].substr(1) + ".bmp";
                TImageBuffer saved;
                QVERIFY2(TImageIO().LoadFromFile(path, saved), label);
                QVERIFY2(saved.samePixels(gui.outputs[i]), label);
                // Each written file is removed after comparison so later cases start without it.
                std::filesystem::remove(path);
            }
            return;
        }
        // Operations that make documents are compared with their first output; all others with the
        // document's picture.
        const TImageBuffer& gp = op.kind == OperationKind::MakesDocuments && !gui.outputs.empty() ? gui.outputs.front()
                                                                                                   : doc->image();
        QVERIFY2(c.image.width() == gp.width() && c.image.height() == gp.height(), label);
        QVERIFY2(c.image.format() == gp.format(), label);
        QVERIFY2(c.image.samePixels(gp), label);
    }
};

// QTEST_MAIN provides the QApplication needed for widgets, the clipboard and the runner's events.
QTEST_MAIN(OperationTableTest)
#include "OperationTableTest.moc"
