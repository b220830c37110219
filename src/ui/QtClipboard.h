#pragma once
#include <QString>

#include "imageproc/Clipboard.h"

namespace vtl {

// The system clipboard through Qt. What we copy goes out twice: our DIB
// block under kDibMimeType (exact, 1-bit pictures stay 1-bit) and a PNG so
// that other programs can paste it. Paste takes our block first, else any
// picture another program offers, made 24-bit.
class TQtClipboard : public TClipboard {
public:
    static inline const QString kDibMimeType = QStringLiteral("application/x-vistranel-dib");

    bool open() override;
    void close() override {}
    void empty() override;
    void setDib(const std::vector<std::uint8_t>& block) override;
    bool hasDib() const override;
    bool getDib(std::vector<std::uint8_t>& block) override;
};

// The one instance the commands use.
TQtClipboard& qtClipboard();

}  // namespace vtl
