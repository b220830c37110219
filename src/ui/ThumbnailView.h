#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/ThumbnailLoader.h"

namespace vtl {

// A grid of picture thumbnails: 100 x 100 cells 4 pixels apart, as many
// columns as fit, each cell with a top text, a bottom text on its own
// background and an info text. Pictures load in the background, only for the
// cells on screen and the screen below, and each cell is drawn as its picture
// arrives. Keyboard: the arrow keys move the selection, Enter opens.
class TThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kThumbSize = 100;  // the picture area of a cell, square
    static constexpr int kSpacing = 4;      // between cells, both ways
    static constexpr int kFrameWidth = 3;   // the selected cell's red frame

    struct Entry {
        QString fileName;
        QString topText;
        QString bottomText;
        QColor bottomTextBackground = Qt::transparent;
        QString infoText;
        // What loading gave: the thumbnail and the picture's own figures.
        QImage thumbnail;
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        bool loaded = false;  // loading finished, with or without a picture
        QString error;        // why there is no picture
    };

    explicit TThumbnailView(QWidget* parent = nullptr, int threads = ThumbnailLoader::kMaxThreads);
    ~TThumbnailView() override;

    int count() const { return static_cast<int>(entries_.size()); }
    // Appends an entry that loads its picture from `fileName`; returns its index.
    int appendImageFile(const QString& fileName);
    Entry& entry(int i) { return entries_.at(static_cast<std::size_t>(i)); }
    const Entry& entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    // Removes every entry and stops the loading of the old ones.
    void clear();
    // Painting and loading wait while locked (nested); unlocking repaints.
    void LockUpdate();
    void UnlockUpdate();

    int columns() const;
    // The entry whose cell holds `p` (viewport coordinates), or -1.
    int imageAt(const QPoint& p) const;
    QRect cellRect(int i) const;  // viewport coordinates
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int i);

    // The remembered entry of the last mouse press (-1: none), kept for the owner.
    int Tag = -1;

    ThumbnailLoader& loader() { return *loader_; }
    int loadedCount() const;

signals:
    void beforeImageDraw(int index);  // entry `index` is about to be drawn with its picture
    void mouseDown(int x, int y);     // any button, viewport coordinates
    void doubleClicked();
    void entryLoaded(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int textHeight() const;
    QSize cellSize() const;
    void updateScrollBars();
    void requestVisible();
    void arrived(std::uint64_t batch, std::size_t index, const std::shared_ptr<Thumbnail>& t, const QImage& image);
    void drawCell(class QPainter& p, int i);
    void describeSelection();

    std::vector<Entry> entries_;
    std::unique_ptr<ThumbnailLoader> loader_;
    std::uint64_t batch_ = 0;
    bool batchStale_ = false;  // entries changed since the loader last heard of them
    int lockCount_ = 0;
    int selected_ = -1;
    int wantedFirst_ = -1, wantedLast_ = -1;  // the range last asked of the loader
};

}  // namespace vtl
