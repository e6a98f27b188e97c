#pragma once

#include <QPointer>
#include <QWidget>

#include "app/polish/animator.h"

class QGraphicsOpacityEffect;

namespace lumivid {

// The place of the fine-tune controls under the Look tiles. Opening, the controls fade in
// while they slide down from the place's top edge and the place grows to hold them; closing
// plays the same backwards. With less motion asked for they only fade, the place taking its
// new height at once. Without a motion in force the change is immediate.
class FineTuneReveal : public QWidget {
    Q_OBJECT

public:
    explicit FineTuneReveal(QWidget* content, QWidget* parent = nullptr);

    void setOpen(bool open, bool slide);
    bool isOpen() const { return open_; }
    QWidget* content() const { return content_; }
    // 0 closed … 1 open, as drawn now.
    qreal presence() const;
    qreal opacity() const;
    // How far above its place the content is drawn now.
    qreal offset() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    void apply();

    QWidget* content_ = nullptr;
    bool open_ = false;
    bool slide_ = true;
    Animator presence_{0.0};
    QPointer<QGraphicsOpacityEffect> fade_;
};

}  // namespace lumivid
