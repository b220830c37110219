/*
 * Runs one SANE scan into a picture. scanPicture() builds a Scanner over an open device. Its run()
 * starts each frame, checks the parameters and lets readFrame() pull fixed-size chunks, cut them
 * into rows and convert each row into a RowStore. Single-colour devices send up to three passes
 * into the same store, which the first frame sizes; the store becomes the picture only after the
 * last pass. Every SANE call holds the library mutex, and destroying the Scanner cancels the
 * operation on the handle.
 */
#include "acquire/SaneScan.h"

#include "acquire/SaneDevice.h"
#include "acquire/SaneFrame.h"

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vtl {
namespace {

constexpr std::size_t kReadChunk = 32 * 1024;

// A format outside the five listed leaves the kind at Gray.
SaneFrame frameOf(const SANE_Parameters& p) {
    SaneFrame f;
    switch (p.format) {
    case SANE_FRAME_GRAY: f.kind = SaneFrame::Kind::Gray; break;
    case SANE_FRAME_RGB: f.kind = SaneFrame::Kind::Rgb; break;
    case SANE_FRAME_RED: f.kind = SaneFrame::Kind::Red; break;
    case SANE_FRAME_GREEN: f.kind = SaneFrame::Kind::Green; break;
    case SANE_FRAME_BLUE: f.kind = SaneFrame::Kind::Blue; break;
    }
    f.lastFrame = p.last_frame != SANE_FALSE;
    f.bytesPerLine = p.bytes_per_line;
    f.pixelsPerLine = p.pixels_per_line;
    f.lines = p.lines;
    f.depth = p.depth;
    return f;
}

// The rows of the picture being received. With the height known they go
// straight into the picture; with it unknown they collect in a growing block,
// bounded by the picture limits, and make the picture at the end.
class RowStore {
public:
    // A known height allocates the picture at once; -1 leaves it empty until rows arrive.
    RowStore(std::int32_t width, std::int64_t lines, PixelFormat format)
        : width_(width), format_(format), rowBytes_(TImageBuffer::rowBytesFor(width, vtl::bitsPerPixel(format))) {
        if (lines >= 0) {
            known_ = true;
            image_.allocate(width, static_cast<std::int32_t>(lines), format);
            rows_ = static_cast<std::int32_t>(lines);
        }
    }
    bool known() const { return known_; }
    std::int32_t rows() const { return rows_; }
    PixelFormat format() const { return format_; }
    std::int32_t width() const { return width_; }

    // Row y, grown into when the height is unknown; nullptr past the limits
    // (or past the height of a later pass).
    std::uint8_t* row(std::int32_t y, bool mayGrow) {
        if (known_) return y < rows_ ? image_.scanline(y) : nullptr;
        if (y >= rows_) {
            if (!mayGrow || y >= kMaxImageDimension) return nullptr;
            const std::uint64_t need = (static_cast<std::uint64_t>(y) + 1) * rowBytes_;
            if (need > kMaxImageBytes) return nullptr;
            // Capacity at least doubles: with 300-byte rows, rows 0, 1 and 2 size the block to
            // 300, 600 and then 1200 bytes.
            if (block_.size() < need) block_.resize(std::max<std::uint64_t>(need, block_.size() * 2));
            rows_ = y + 1;
        }
        return block_.data() + static_cast<std::size_t>(y) * rowBytes_;
    }

    // With the height known, the picture was filled in place and is moved out as it is.
    TImageBuffer take() {
        if (!known_) {
            image_.allocate(width_, rows_, format_);
            for (std::int32_t y = 0; y < rows_; ++y)
                std::memcpy(image_.scanline(y), block_.data() + static_cast<std::size_t>(y) * rowBytes_, rowBytes_);
        }
        return std::move(image_);
    }

private:
    std::int32_t width_;
    PixelFormat format_;
    std::size_t rowBytes_;
    bool known_ = false;
    std::int32_t rows_ = 0;
    TImageBuffer image_;
    std::vector<std::uint8_t> block_;
};

class Scanner {
public:
    Scanner(SaneDevice& dev, const ScanProgressFn& progress)
        : h_(static_cast<SANE_Handle>(dev.handle())), progress_(progress) {}
    ~Scanner() {
        // Ends the scan whichever way it went; the device is ready for the next.
        cancel();
    }

    ScanResult run(TImageBuffer& out) {
        for (int pass = 0;; ++pass) {
            SANE_Status st;
            SANE_Parameters p{};
            {
                std::lock_guard lock(SaneLibrary::mutex());
                // Every frame, later passes included, begins with its own sane_start and
                // parameters.
                st = sane_start(h_);
                if (st == SANE_STATUS_GOOD) st = sane_get_parameters(h_, &p);
            }
            // From here until EOF, cancel() waits before calling sane_cancel.
            midFrame_ = st == SANE_STATUS_GOOD;
            if (st == SANE_STATUS_CANCELLED) return {ScanStatus::Cancelled, {}};
            if (st != SANE_STATUS_GOOD) return {ScanStatus::Failed, sane_strstatus(st)};
            const SaneFrame f = frameOf(p);
            if (std::string why = f.check(); !why.empty()) return {ScanStatus::Failed, "the device sends " + why};
            // A zero width or height ends the scan without a picture.
            if (f.pixelsPerLine == 0 || f.lines == 0) return {ScanStatus::NoPicture, {}};
            if (!store_) {
                store_.emplace(static_cast<std::int32_t>(f.pixelsPerLine), f.lines, f.target());
                // Red, green and blue frames each bring one channel, so progress counts three
                // passes.
                passes_ = f.kind == SaneFrame::Kind::Gray || f.kind == SaneFrame::Kind::Rgb ? 1 : 3;
            } else if (f.pixelsPerLine != store_->width() || f.target() != store_->format()) {
                return {ScanStatus::Failed, "the device changed the picture between passes"};
            }
            if (ScanResult r = readFrame(f, pass); r.status != ScanStatus::Done) return r;
            // Stops at the frame marked last, or after the third pass whatever the device says.
            if (f.lastFrame || pass >= 2) break;
        }
        if (store_->rows() == 0) return {ScanStatus::NoPicture, {}};
        out = store_->take();
        return {ScanStatus::Done, {}};
    }

private:
    void cancel() {
        if (midFrame_) {
            // Many backends read the device on a thread of their own and
            // cancel it asynchronously; caught inside malloc it leaves the
            // process deadlocked. Given a moment, it blocks on its full pipe,
            // where cancelling is safe.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Cleared so that a second cancel(), as from the destructor after a refused progress
            // call, does not wait again.
            midFrame_ = false;
        }
        std::lock_guard lock(SaneLibrary::mutex());
        sane_cancel(h_);
    }

    ScanResult readFrame(const SaneFrame& f, int pass) {
        const std::size_t bpl = static_cast<std::size_t>(f.bytesPerLine);
        std::vector<std::uint8_t> row(bpl);
        std::vector<std::uint8_t> chunk(kReadChunk);
        // filled counts the bytes of a row carried over between reads: with 600-byte rows, a
        // 32768-byte chunk gives 54 rows and leaves 368 bytes for the next read.
        std::size_t filled = 0;
        std::int32_t y = 0;
        for (;;) {
            SANE_Int got = 0;
            SANE_Status st;
            {
                std::lock_guard lock(SaneLibrary::mutex());
                st = sane_read(h_, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
            }
            // A partial row still held at EOF is not stored.
            if (st == SANE_STATUS_EOF) {
                midFrame_ = false;
                break;
            }
            if (st == SANE_STATUS_CANCELLED) return {ScanStatus::Cancelled, {}};
            if (st != SANE_STATUS_GOOD) return {ScanStatus::Failed, sane_strstatus(st)};
            std::size_t at = 0;
            // A negative or oversized count from the backend is clamped into the chunk.
            const std::size_t n = std::min(static_cast<std::size_t>(std::max(got, 0)), chunk.size());
            while (at < n) {
                const std::size_t take = std::min(n - at, bpl - filled);
                std::memcpy(row.data() + filled, chunk.data() + at, take);
                filled += take;
                at += take;
                if (filled == bpl) {
                    filled = 0;
                    // Rows past the picture (a device sending more than it
                    // announced) are dropped; an unknown height grows in the
                    // first pass only.
                    if (std::uint8_t* dst = store_->row(y, pass == 0)) convertSaneRow(f, row.data(), dst, store_->width());
                    else if (!store_->known() && pass == 0)
                        return {ScanStatus::Failed, "the picture is larger than the program can hold"};
                    ++y;
                }
            }
            // Progress is reported after every read, and a false answer cancels at once.
            if (progress_ && !progress_(percent(y, pass))) {
                cancel();
                return {ScanStatus::Cancelled, {}};
            }
        }
        return {ScanStatus::Done, {}};
    }

    int percent(std::int32_t rowsDone, int pass) const {
        // -1 tells the callback that the total is unknown.
        if (!store_->known()) return -1;
        const double h = static_cast<double>(store_->rows()) * passes_;
        const double done = static_cast<double>(std::min(rowsDone, store_->rows())) + static_cast<double>(pass) * store_->rows();
        // Counts over all passes: with 1000 rows and three passes, 500 rows into pass 1 gives 1500
        // of 3000, that is 50.
        return std::clamp(static_cast<int>(std::nearbyint(done * (100.0 / h))), 0, 100);
    }

    SANE_Handle h_;
    const ScanProgressFn& progress_;
    std::optional<RowStore> store_;
    int passes_ = 1;
    bool midFrame_ = false;
};

double resolutionOf(const SaneDevice& dev, const SaneOption& o) {
    if (!o.active) return 0;
    // A Fixed resolution is rounded to whole dots per inch; an inactive option counts as none and
    // gives 0.
    if (o.type == SaneOption::Type::Fixed) return roundResolution(dev.rawWord(o.name));
    if (o.type == SaneOption::Type::Int) return dev.rawWord(o.name);
    return 0;
}

}  // namespace

ScanResult scanPicture(SaneDevice& dev, TImageBuffer& out, const ScanProgressFn& progress) {
    TImageBuffer picture;
    // The temporary Scanner is destroyed at the end of this statement, so the scan is cancelled
    // before the resolution is read.
    ScanResult r = Scanner(dev, progress).run(picture);
    if (r.status == ScanStatus::Done) {
        readResolution(dev, picture.dpiX, picture.dpiY);
        // out is replaced only after a Done result; otherwise the caller's picture is left as it
        // was.
        out = std::move(picture);
    }
    return r;
}

void readResolution(const SaneDevice& dev, double& dpiX, double& dpiY) {
    dpiX = dpiY = 0;
    try {
        // The common resolution fills both; separate x and y options, when active, override it.
        if (const SaneOption* o = dev.find("resolution")) dpiX = dpiY = resolutionOf(dev, *o);
        if (const SaneOption* x = dev.find("x-resolution"); x && x->active) dpiX = resolutionOf(dev, *x);
        if (const SaneOption* y = dev.find("y-resolution"); y && y->active) dpiY = resolutionOf(dev, *y);
    } catch (const std::exception&) {
        // A device that will not tell its resolution leaves the picture without one.
    }
}

}  // namespace vtl
