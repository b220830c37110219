/*
 * Helpers shared by the WMF and EMF readers: the size a file asks for is clamped to
 * kMaxMetafileSide, ANSI text is decoded by a Windows charset number, and a render becomes a
 * picture at screen resolution. The file also registers both read-only codecs, whose read
 * functions first require a QGuiApplication.
 */
#include "imagefiles/gui/MetafileCommon.h"

#include <QGuiApplication>
#include <QStringDecoder>

#include <cmath>
#include <mutex>

#include "core/ImageError.h"
#include "imagefiles/gui/Metafile.h"
#include "core/gui/QtImage.h"

namespace vtl::metafile {

OutputSize outputSize(double width, double height, const char* format) {
    // A side under 0.5 would round to zero pixels; NaN and infinity are refused too.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.5 || height < 0.5)
        throw ImageError(std::string(format) + ": the file gives no picture size");
    const double longer = std::max(width, height);
    // Scaling by the longer side keeps the aspect ratio: 16384 x 4096 gives scale 0.5 and 8192 x
    // 2048. Each side is rounded and clamped to 1..kMaxMetafileSide, so a very thin side stays at
    // least 1.
    const double scale = longer > kMaxMetafileSide ? kMaxMetafileSide / longer : 1.0;
    const auto side = [&](double v) {
        return static_cast<int>(std::clamp(std::lround(v * scale), 1L, static_cast<long>(kMaxMetafileSide)));
    };
    return {side(width), side(height)};
}

QString decodeAnsi(ByteView bytes, int charset) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(n));
    const char* codec = nullptr;
    switch (charset) {
    case 134: codec = "GBK"; break;         // GB2312_CHARSET
    case 136: codec = "Big5"; break;        // CHINESEBIG5_CHARSET
    case 128: codec = "Shift_JIS"; break;   // SHIFTJIS_CHARSET
    case 129: codec = "EUC-KR"; break;      // HANGUL_CHARSET
    case 204: codec = "windows-1251"; break;  // RUSSIAN_CHARSET
    default: codec = "windows-1252"; break;
    }
    QStringDecoder decoder(codec);
    // If Qt lacks the codec or decoding reports an error, Latin-1 is used instead, which maps
    // every byte to a character.
    if (decoder.isValid()) {
        QString s = decoder.decode(raw);
        if (!decoder.hasError()) return s;
    }
    return QString::fromLatin1(raw);
}

TImageBuffer metafilePicture(const QImage& render) {
    TImageBuffer out = qt::fromQImage(render.convertToFormat(QImage::Format_RGB32));
    out.dpiX = kScreenDpi;
    out.dpiY = kScreenDpi;
    return out;
}

}  // namespace vtl::metafile

namespace vtl {

namespace {

void requireGui(const char* format) {
    // Text needs the font database, which only a QGuiApplication sets up.
    if (!QGuiApplication::instance())
        throw ImageError(std::string(format) + ": drawing a metafile needs the graphical program");
}

TImageBuffer readWmfCodec(ByteView data, const ProgressFn& progress) {
    requireGui("WMF");
    return readWmf(data, progress);
}

TImageBuffer readEmfCodec(ByteView data, const ProgressFn& progress) {
    requireGui("EMF");
    return readEmf(data, progress);
}

}  // namespace

void registerMetafileCodecs() {
    // Once; a call that the codec table refuses (it has been read already)
    // throws and leaves them unregistered.
    static std::once_flag once;
    std::call_once(once, [] {
        // The write function is null, which makes both codecs read-only.
        addCodecs({{"Windows Metafile", {".wmf"}, {}, &readWmfCodec, nullptr},
                   {"Enhanced Windows Metafile", {".emf"}, {}, &readEmfCodec, nullptr}});
    });
}

}  // namespace vtl
