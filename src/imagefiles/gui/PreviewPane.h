#pragma once
#include <QImage>
#include <QWidget>

namespace vtl {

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
