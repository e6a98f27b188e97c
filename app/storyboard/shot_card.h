#pragma once

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "app/polish/animator.h"
#include "app/theme/numeric_text_transition.h"
#include "core/shots/shot.h"

class QMenu;

namespace lumivid {

class EditorModel;

// One shot on the storyboard's strip: a frame of the recording inside the shot with the zoom's
// framing over it (or the cut's stripes), the shot's number and kind, its caption and speed,
// and the playhead's place while it is inside the shot. A click selects the shot (or lets go
// of the selected one), a double click plays it, the context menu changes it. The card shows
// what the strip hands it and changes the reel only through the model.
//
// Drawing stays cheap because the strip redraws cards as the playhead moves: the picture with
// its overlays and badges is composed once into a pixmap and drawn again until the thumbnail,
// the framing or the shot changes; the card's plate comes from a cache shared by every card.
class ShotCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 158;
    static constexpr qreal padding = 6.0;
    static constexpr qreal pictureWidth = cardWidth - 2 * padding;
    static constexpr qreal captionHeight = 16.0;
    static constexpr qreal cornerRadius = 9.0;
    static constexpr qreal pictureRadius = 5.0;
    static constexpr qreal hoverLift = 2.0;
    // However little room the storyboard has, the picture keeps this much height: a badge's
    // height with room around it.
    static constexpr qreal shortestPicture = 40.0;

    ShotCard(EditorModel& model, const Shot& shot, QWidget* parent = nullptr);
    ~ShotCard() override;

    // The shape (width over height) the cards show a recording of `source` pixels in.
    static double shownAspect(QSizeF source);
    // How tall the picture of a recording of `source` pixels is at the card's full width; the
    // strip may give it less.
    static double fullPictureHeight(QSizeF source);
    // The card's height around a picture `pictureHeight` high, and back.
    static int heightFor(double pictureHeight);
    static double pictureHeightIn(int cardHeight);

    // The picture's height; the strip sets it to what its height lets the cards have.
    double pictureHeight() const { return pictureHeight_; }
    void setPictureHeight(double height);
    // The black area at the top of the card: the card's width, the picture's height.
    QRectF pictureArea() const;
    // The recording in that area, fitted whole: as wide as the area when there is room, else
    // narrower and centred.
    QRectF pictureRect() const;
    // The row under the picture with the caption and the speed badge.
    QRectF captionRect() const;
    // The source time whose thumbnail stands for the shot: a little into it, never at its end.
    static double thumbTime(const Shot& shot);

    const Shot& shot() const { return shot_; }
    void setShot(const Shot& shot);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    const std::optional<double>& progress() const { return progress_; }
    void setProgress(std::optional<double> progress);
    bool isHovered() const { return hover_; }
    // How far the card is drawn up from its place now (it rises under the pointer).
    qreal liftNow() const { return lift_.value(); }

    // Where the strip puts the card; it stands there, lifted under the pointer and, while it
    // glides to a new place, still that far from it.
    void setHome(QPoint home);
    QPoint home() const { return home_; }
    // Glides from where it stands now to its home.
    void slideHome(const Animation& animation);
    enum class Entrance { grow, fade };
    // Comes in fading in, and with `grow` growing from a little smaller as well.
    void enter(const Animation& animation, Entrance entrance);
    // Fades out and goes; it takes no more clicks meanwhile.
    void leave(const Animation& animation);
    bool isLeaving() const { return leaving_; }

    // The settings changed, and with them perhaps the zoom's framing: asked again when next
    // drawn, and the picture composed again only when it moved.
    void refreshFraming();
    // Whether a single click is waiting to be told apart from a double click.
    bool clickPending() const { return clickTimer_.isActive(); }
    // The menu the last right click opened, while it is open.
    QMenu* openMenu() const { return menu_; }

    QString shownCaption() const;
    std::optional<QString> shownRate() const;

signals:
    // Hover or selection changed how the card stands out: its shadow beneath changes.
    void standingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void singleClick();
    void doubleClick();
    void buildMenu(QMenu& menu);
    void setHover(bool hover);
    void place();
    void showEntrance();
    void updateTip();
    QPixmap composePicture(const QImage& thumb, const std::optional<QRectF>& framing);
    void paintPlayhead(QPainter& painter, const QRectF& picture) const;
    void paintCaption(QPainter& painter, const QRectF& row) const;
    double aspect() const;

    EditorModel& model_;
    Shot shot_;
    double pictureHeight_ = 0;
    bool selected_ = false;
    std::optional<double> progress_;
    bool hover_ = false;
    Animator lift_{0.0};
    Animator selectedLook_{0.0};
    Animator hoverLook_{0.0};
    QPoint home_;
    Animator slide_{0.0};     // horizontal distance still to go to home
    Animator entrance_{1.0};  // 0 when coming in or gone, 1 when standing
    NumericTextTransition caption_;
    Animator rateBadge_{0.0};  // 1 while the speed badge shows
    QString rateShown_;        // the badge's text, kept while it goes
    bool leaving_ = false;
    bool growing_ = false;
    Animator shimmer_{-1.0};
    QTimer clickTimer_;
    // A double click ends with a release that is no single click of its own.
    bool releaseEndsDoubleClick_ = false;
    QPointer<QMenu> menu_;

    QPixmap picture_;
    bool pictureStale_ = true;
    qint64 pictureThumbKey_ = 0;
    bool framingStale_ = true;
    std::optional<QRectF> framing_;
};

}  // namespace lumivid
