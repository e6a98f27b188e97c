#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/polish/animation.h"
#include "app/polish/animator.h"

class QGraphicsOpacityEffect;

namespace lumivid {

class GhostLayer;

// The place in the library window's column of a view that comes and goes (the access banner,
// the first-run state, the view of a search without matches). Coming, the view fades in, and
// slides down from the slot's top edge when asked to and the user has not asked for less
// motion; going, the slot leaves the layout at once and its picture fades away in the ghost
// layer (moving back up when it came down).
class TransitionSlot : public QWidget {
    Q_OBJECT

public:
    enum class Edge { none, top };

    TransitionSlot(QWidget* content, Edge edge, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    // Shows or hides the view; animated when `motion` is given.
    void setShown(bool shown, const std::optional<Animation>& motion, GhostLayer* ghosts);

    // 0…1 while coming in, 1 at rest.
    qreal presence() const;
    // How far above its place the view is drawn now (0 at rest, and always with less motion).
    qreal offset() const;
    qreal opacity() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void apply();

    QWidget* content_ = nullptr;
    Edge edge_ = Edge::none;
    bool slides_ = false;
    Animator presence_{1.0};
    QPointer<QGraphicsOpacityEffect> fade_;
};

}  // namespace lumivid
