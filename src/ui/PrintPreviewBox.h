#pragma once
#include <QFrame>
#include <QImage>

namespace vtl {

// Shows the preview page centred with a drop-shadow frame.
class TPrintPreviewBox : public QFrame {
    Q_OBJECT
public:
    explicit TPrintPreviewBox(QWidget* parent = nullptr);
    void setPage(const QImage& page);
    const QImage& page() const { return page_; }
    // Where the page is drawn in the box.
    QRect pageRect() const;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage page_;
};

}  // namespace vtl
