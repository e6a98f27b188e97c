#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "app/polish/soft_shadow.h"

namespace lumivid {

// The live preview on the editor's stage: the latest rendered frame in a dark rectangle with a
// soft shadow and a faint hairline, fitted to the view by the frame's own shape (or the
// canvas's, before the first frame). Nothing else is drawn: around the rectangle and its shadow
// the view is transparent, and the stage shows through.
class PreviewView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    // The frame to show; null shows the empty rectangle. The picture is shared, never copied:
    // the player hands over each new frame as it is.
    void setImage(std::shared_ptr<const QImage> image);
    const std::shared_ptr<const QImage>& image() const { return image_; }

    // Width over height of the reel's canvas, which shapes the rectangle while there is no
    // frame. Values that are not a positive number keep 16:9.
    void setCanvasAspect(double aspect);
    double canvasAspect() const { return canvasAspect_; }

    // Where the picture goes in the view's coordinates: fitted, centred, on whole pixels.
    QRect pictureRect() const;
    static QRect fittedRect(QSize bounds, double aspect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& scaledTo(QSize pixels, qreal ratio);

    std::shared_ptr<const QImage> image_;
    double canvasAspect_ = 16.0 / 9.0;
    std::optional<SoftShadow> shadow_;
    // The frame resampled to the rectangle's pixels, kept until the next frame or another size,
    // so a repaint without a new frame costs a copy of it.
    QImage scaled_;
};

}  // namespace lumivid
