#pragma once

#include <QPixmap>
#include <QWidget>

#include "app/polish/animation.h"
#include "app/polish/animator.h"

namespace lumivid {

// The switch between the library and the editor: a layer over the root view that draws the
// outgoing screen fading out and the incoming one fading in, each scaled a touch about the
// centre (none with reduced motion), then gets out of the way.
class CrossFade : public QWidget {
    Q_OBJECT

public:
    struct Side {
        QPixmap picture;
        qreal scale = 1.0;  // the scale it has while invisible
    };

    explicit CrossFade(QWidget* parent);

    void start(Side from, Side to, const Animation& animation);
    bool isRunning() const { return progress_.isRunning(); }
    qreal progress() const { return progress_.value(); }
    const Animation& animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frame();

    Side from_;
    Side to_;
    Animation animation_;
    Animator progress_{1.0};
};

}  // namespace lumivid
