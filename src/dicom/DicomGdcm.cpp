// The codec module: everything that touches GDCM, built as a module of its
// own and loaded on the first compressed file (DicomCodec.cpp). GDCM reads
// its whole data dictionary when it is loaded, which would otherwise slow the
// start of every program run that never meets a compressed file.
#include "dicom/DicomCodec.h"

#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmTrace.h>

#include <cstdio>
#include <fcntl.h>
#include <istream>
#include <mutex>
#include <unistd.h>
#include <sstream>
#include <streambuf>

namespace vtl {
namespace {

// A read-only stream over bytes we already hold, so the library reads the
// file from memory without a second copy.
class SpanBuf : public std::streambuf {
public:
    explicit SpanBuf(DicomBytes d) {
        char* p = const_cast<char*>(reinterpret_cast<const char*>(d.data()));
        setg(p, p, p + d.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        char* target = nullptr;
        if (dir == std::ios_base::beg) target = eback() + off;
        else if (dir == std::ios_base::cur) target = gptr() + off;
        else target = egptr() + off;
        if (target < eback() || target > egptr()) return pos_type(off_type(-1));
        setg(eback(), target, egptr());
        return pos_type(target - eback());
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

// The JPEG libraries inside GDCM write some of their warnings straight to the
// standard error stream (a 12-bit stream first tried with the 8-bit decoder,
// for one), out of reach of GDCM's own switches. While we decode, the stream
// goes to /dev/null; one decode at a time, so the stream always comes back.
class QuietStderr {
public:
    QuietStderr() : lock_(mutex()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int nul = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nul >= 0) ::dup2(nul, STDERR_FILENO);
        if (nul >= 0) ::close(nul);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> lock_;
    int saved_ = -1;
};

void silenceLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The library reports to the standard streams by default; we say what
        // went wrong ourselves.
        gdcm::Trace::SetDebug(false);
        gdcm::Trace::SetWarning(false);
        gdcm::Trace::SetError(false);
    });
}

}  // namespace

}  // namespace vtl

extern "C" __attribute__((visibility("default"))) bool vtl_dicom_gdcm_decode(const std::uint8_t* data, std::size_t size,
                                                                             vtl::DecodedPixels* outp, std::string* whyp) {
    using namespace vtl;
    DicomBytes file(data, size);
    DecodedPixels& out = *outp;
    std::string& why = *whyp;
    silenceLibrary();
    const QuietStderr quiet;
    SpanBuf buf(file);
    std::istream in(&buf);
    gdcm::ImageReader reader;
    reader.SetStream(in);
    if (!reader.Read()) {
        why = "the codec library could not read the file";
        return false;
    }
    const gdcm::Image& image = reader.GetImage();
    const unsigned* dims = image.GetDimensions();
    out.columns = static_cast<int>(dims[0]);
    out.rows = static_cast<int>(dims[1]);
    out.frames = image.GetNumberOfDimensions() > 2 ? static_cast<int>(dims[2]) : 1;
    const gdcm::PixelFormat& pf = image.GetPixelFormat();
    out.samplesPerPixel = pf.GetSamplesPerPixel();
    out.bitsAllocated = pf.GetBitsAllocated();
    out.bitsStored = pf.GetBitsStored();
    out.isSigned = pf.GetPixelRepresentation() == 1;
    out.planar = static_cast<int>(image.GetPlanarConfiguration());
    const char* pi = gdcm::PhotometricInterpretation::GetPIString(image.GetPhotometricInterpretation());
    out.photometric = pi ? pi : "";
    const unsigned long length = image.GetBufferLength();
    if (length == 0) {
        why = "the file's pixel data is empty";
        return false;
    }
    out.bytes.resize(length);
    if (!image.GetBuffer(reinterpret_cast<char*>(out.bytes.data()))) {
        why = "the codec library could not decode the pixel data";
        return false;
    }
    return true;
}
