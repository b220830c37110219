#pragma once
#include <QImage>
#include <QWidget>

#include "core/ImageBuffer.h"

namespace vtl {

// A picture as a QImage for display: 24-bit and 1-bit pictures (and the grey
// and palette formats codecs may hand over) become RGB32.
QImage pictureToQImage(const TImageBuffer& picture);

// The picture of a preview: scaled down to fit (never enlarged), centred,
// with a drop shadow cropped to the pane.
class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);  // a null image clears the pane
    const QImage& picture() const { return picture_; }
    // Where the picture is drawn inside the pane.
    QRect pictureRect() const;

    QSize sizeHint() const override { return {200, 200}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace vtl
