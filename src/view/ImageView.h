#pragma once
#include <QAbstractScrollArea>
#include <memory>

#include "Color.h"
#include "ImageBuffer.h"
#include "ImageIO.h"
#include "ImageProc.h"
#include "Selection.h"

// The picture view of a document: its picture, selection, processor and
// input/output, painted at a zoom over a chessboard, centred when smaller.
class TImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    vtl::TImageBuffer& image() { return image_; }
    const vtl::TImageBuffer& image() const { return image_; }
    vtl::TSelection& selection() { return selection_; }

    // Companions made on first use.
    vtl::TImageProc& proc();
    vtl::TImageIO& io();
    bool hasProc() const { return proc_ != nullptr; }

    double zoom() const { return zoom_; }
    void setZoom(double percent);
    // Zoom so that the whole picture fits the client area.
    void Fit();

    vtl::TColor background() const { return background_; }
    void setBackground(vtl::TColor c);

    // Size the view needs to show the whole picture at the present zoom,
    // scroll-bar allowance included, plus 1 pixel.
    int idealWidth() const;
    int idealHeight() const;

    // Call after the picture was replaced from outside the processor.
    void imageReplaced();
    void refresh();

signals:
    void imageChanged();
    void progress(int percent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    void afterPixelsChanged();

    vtl::TImageBuffer image_;
    vtl::TSelection selection_;
    std::unique_ptr<vtl::TImageProc> proc_;
    std::unique_ptr<vtl::TImageIO> io_;
    double zoom_ = 100.0;
    vtl::TColor background_ = vtl::clWhite;
    std::int32_t lastWidth_ = 0;
    std::int32_t lastHeight_ = 0;
};
