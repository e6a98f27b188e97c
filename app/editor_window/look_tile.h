#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QImage>

#include "app/polish/animator.h"
#include "core/looks/look.h"

namespace lumivid {

// One Look of the Look section: the open reel as it would look in that Look (a small preview
// made by the editor, or a shimmering stand-in of the Look's own backdrop until it comes), the
// Look's name and its one-line description. The chosen Look wears the brand gradient around its
// preview and a check mark after its name; another tile lifts a little under the pointer.
class LookTile : public QAbstractButton {
    Q_OBJECT

public:
    explicit LookTile(Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }

    // A null picture shows the stand-in; a new picture fades in over what showed before.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    static constexpr qreal previewHeight = 74.0;
    static constexpr qreal previewRadius = 6.0;
    static constexpr qreal spacing = 5.0;
    static constexpr qreal hoverScale = 1.02;
    // Room around the face, so the face lifted under the pointer is not cut at the widget's edge.
    static constexpr qreal overhang = 2.0;

    // The face (preview, name and blurb) and its preview area, in the tile's coordinates at
    // rest (not lifted).
    QRectF faceRect() const;
    QRectF previewRect() const;
    // The scale the tile is drawn at now.
    qreal scale() const;
    // How far the newest picture has faded in, 0 to 1.
    qreal imageOpacity() const { return fade_.value(); }
    bool isHovered() const { return hover_; }

    // The name and the blurb as drawn: shortened with an ellipsis when the face is too narrow.
    QString shownName() const;
    QString shownBlurb() const;

    // What fills the stand-in before the preview arrives: the Look's own backdrop.
    static QBrush placeholderBrush(const Look& look, const QRectF& area);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void paintFace(QPainter& painter, const QRectF& area, const QImage& image, qreal opacity);
    void setHover(bool hover);
    qreal nameHeight() const;
    qreal blurbHeight() const;
    qreal nameRoom() const;

    Look look_;
    QImage image_;
    // What showed before the newest picture, drawn under it while it fades in.
    QImage previous_;
    bool previousWasPlaceholder_ = true;
    bool selected_ = false;
    bool hover_ = false;
    Animator selectedAmount_{0.0};
    Animator lift_{0.0};
    Animator hoverAmount_{0.0};
    Animator fade_{1.0};
    Animator shimmer_{-1.0};
};

}  // namespace lumivid
