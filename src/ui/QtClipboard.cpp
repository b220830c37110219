/*
 * Adapts Qt's application clipboard to the TClipboard interface. setDib stores the given block
 * under the private MIME type. When readClipboardDib can decode the block, it also adds a PNG of
 * the same picture. getDib prefers that block; otherwise it converts any image the clipboard holds
 * into a new block with writeClipboardDib. open only checks that a clipboard object exists, and
 * close does nothing.
 */
#include "ui/QtClipboard.h"

#include "imageproc/ClipboardDib.h"
#include "core/gui/QtImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace vtl {

bool TQtClipboard::open() { return QGuiApplication::clipboard() != nullptr; }

void TQtClipboard::empty() { QGuiApplication::clipboard()->clear(); }

void TQtClipboard::setDib(const std::vector<std::uint8_t>& block) {
    auto* mime = new QMimeData;
    mime->setData(kDibMimeType, QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    TImageBuffer pic;
    if (readClipboardDib(block.data(), block.size(), pic) == DibReadResult::Ok) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // If the block does not decode, or the PNG fails to save, the data goes out under the
        // private type alone.
        if (qt::toQImage(pic).save(&buf, "PNG")) mime->setData(QStringLiteral("image/png"), png);
    }
    // The clipboard takes ownership of mime, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool TQtClipboard::hasDib() const {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m && (m->hasFormat(kDibMimeType) || m->hasImage());
}

bool TQtClipboard::getDib(std::vector<std::uint8_t>& block) {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (!m) return false;
    if (m->hasFormat(kDibMimeType)) {
        const QByteArray d = m->data(kDibMimeType);
        block.assign(d.begin(), d.end());
        return true;
    }
    if (!m->hasImage()) return false;
    const QImage img = qvariant_cast<QImage>(m->imageData());
    if (img.isNull()) return false;
    TImageBuffer pic = qt::fromQImage(img);
    pic.removeAlpha();  // another program's picture arrives as plain 24-bit
    block = writeClipboardDib(pic);
    return true;
}

TQtClipboard& qtClipboard() {
    // A function-local static, made on first use and shared by every caller.
    static TQtClipboard clip;
    return clip;
}

}  // namespace vtl
