#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "app/polish/animation.h"

namespace lumivid {

class Animator;

// Pictures of what has just left the library window (a trashed card, the first-run state, the
// access banner), drawn where it stood while it fades away. The window's layout closes up at
// once; the picture keeps painting beneath the content until its animation ends.
class GhostLayer : public QWidget {
    Q_OBJECT

public:
    // How a picture leaves: it fades to nothing while scaling about its centre to `scale` and
    // moving by `move`.
    struct Leave {
        qreal scale = 1.0;
        QPointF move;
        // The card shadow under a reel card's picture box (in the picture's coordinates).
        std::optional<QRectF> shadowUnder;
        qreal shadowHover = 0.0;
    };

    explicit GhostLayer(QWidget* parent = nullptr);
    ~GhostLayer() override;

    // Starts a picture leaving from `rect` (in this layer's coordinates).
    void add(QImage picture, const QRectF& rect, const Leave& leave, const Animation& motion);
    // A widget of the window (or only the area `part` of it) leaving from where it is now; its look
    // is taken at once.
    void addWidget(QWidget& widget, const Leave& leave, const Animation& motion, const QRect& part = {});

    // What a widget draws, on a transparent picture.
    static QImage lookOf(QWidget& widget, const QRect& part = {});

    // Pictures still on their way out.
    int count() const;
    // How far the first one has gone, 0…1; none without one.
    std::optional<qreal> progress() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Ghost;
    void dropFinished();

    std::vector<std::unique_ptr<Ghost>> ghosts_;
};

}  // namespace lumivid
