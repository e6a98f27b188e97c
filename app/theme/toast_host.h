#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/polish/animator.h"
#include "app/polish/soft_shadow.h"
#include "app/polish/toaster.h"

namespace lumivid {

// Draws the toaster's toast as a dark pill centred near the bottom of its parent. It lies over
// the parent's bottom edge and lets every click through, except on a pill whose toast has an
// action: that pill catches clicks, and its button runs the action.
class ToastHost : public QWidget {
    Q_OBJECT

public:
    // `bottom`: distance between the pill and the parent's bottom edge.
    ToastHost(Toaster& toaster, qreal bottom, QWidget* parent);
    ~ToastHost() override;

    // A pill of one line; a longer text wraps and its pill grows by its lines.
    static constexpr qreal pillHeight = 36.0;

    qreal bottom() const { return bottom_; }
    // Where the current toast's pill rests, in this widget's coordinates; empty without one.
    QRectF pillRect() const;
    // The text as it is laid out in the current toast's pill: its lines, each whole.
    QStringList shownLines() const;
    // The action button inside the resting pill; empty when the toast shows no button.
    QRectF actionButtonRect() const;
    // Whether the pill catches clicks now.
    bool catchesClicks() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pill;
    struct PillLayout;

    void onCurrentChanged(const Animation& animation);
    void followParent();
    void updateHitArea();
    void dropFinishedPills();
    PillLayout layoutFor(const Toaster::Toast& toast) const;
    // The height of the tallest pill shown or on its way out.
    qreal tallestPill() const;
    void paintPill(QPainter& painter, const Pill& pill);
    void pressAction(const QPointF& parentPoint);

    Toaster& toaster_;
    qreal bottom_ = 0;
    std::vector<std::unique_ptr<Pill>> pills_;
    QPointer<QWidget> hitArea_;
    std::optional<SoftShadow> shadow_;
};

}  // namespace lumivid
