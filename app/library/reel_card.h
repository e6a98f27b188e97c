#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QWidget>

#include "app/polish/animator.h"
#include "core/model/project.h"

class QPainter;

namespace lumivid {

// One tile of the library grid: the reel's picture with its number and length, its name and a
// line of facts. Moving the pointer across the picture skims through the reel's scrub frames
// with a playhead line; hovering lifts and outlines the card; a click opens it. The card holds
// no data beyond what it is handed; its shadow is drawn by the grid beneath it (paintShadow).
class ReelCard : public QWidget {
    Q_OBJECT

public:
    // Pins the scrub position of one card for the screenshot tour: (folder, fraction).
    using DebugScrub = std::pair<std::optional<std::filesystem::path>, double>;
    static std::optional<DebugScrub>& debugScrub();

    static constexpr qreal pictureRadius = 8.0;
    static constexpr qreal lift = 2.0;
    // A card comes into the grid from this size and leaves toward the other, about its centre.
    static constexpr qreal insertScale = 0.94;
    static constexpr qreal removeScale = 0.9;

    ReelCard(Project project, int number, QWidget* parent = nullptr);
    ~ReelCard() override;

    const Project& project() const { return project_; }
    void setProject(Project project);
    int number() const { return number_; }
    void setNumber(int number);
    // A reel whose recording cannot be read: the card says so in place of its length and facts.
    bool isDamaged() const { return damaged_; }
    // `tooLarge`: its project file is only larger than Lumivid reads, which is no damage.
    void setDamaged(bool damaged, bool tooLarge = false);
    void setThumb(std::optional<QImage> thumb);
    void setFrames(std::optional<std::vector<QImage>> frames);
    bool hasThumb() const { return thumb_.has_value(); }
    bool hasFrames() const { return frames_.has_value(); }
    // Lets go of every picture it holds (out of sight); the next ones come through setThumb
    // and setFrames.
    void releasePictures();

    // Where the pointer is over the picture, 0…1; none off the picture.
    std::optional<double> scrub() const { return scrub_; }
    // The scrub position shown: the pinned one for this reel, else scrub().
    std::optional<double> shownScrub() const;
    bool isHovered() const { return hover_; }
    // 0…1 while the hover look comes and goes.
    qreal hoverAmount() const { return hoverAmount_.value(); }
    // How far the card is drawn up from its place now.
    qreal liftNow() const;

    QRectF pictureRect() const;

    // Comes into the grid: fades in while growing from insertScale (only fades with less motion).
    void transitionIn(const Animation& motion);
    // 0…1 while coming in, 1 at rest; the card is drawn at this opacity and at presenceScale().
    qreal presence() const;
    qreal presenceScale() const;
    // Puts the card in its grid cell; with `motion` it glides there from where it stands.
    void place(const QRect& cell, const std::optional<Animation>& motion);
    QRect cell() const { return cell_; }
    bool isGliding() const { return glideX_.isRunning() || glideY_.isRunning(); }
    // Whether the loading placeholder is what the picture box shows now.
    bool showsShimmer() const;
    // The scrub frame shown for a fraction, or none when the thumbnail (or shimmer) shows.
    std::optional<int> frameIndex() const;
    // The texts as drawn, for tests and the accessibility name.
    QString lengthText() const;
    QString numberText() const;
    QString factsText() const;

    // The corner the length badge may take in a picture box of `box` size: as wide as its
    // longest length text.
    static QRectF lengthBadgeReach(QSizeF box);
    // Card height for a width: picture, gap, name, gap, facts.
    static int heightForCardWidth(int width);
    // The card's shadow for a picture box at `picture` (in the painter's coordinates).
    static void paintShadow(QPainter& painter, const QRectF& picture, qreal hover);

signals:
    void opened();
    // The pointer came onto the card: the window asks the library for scrub frames.
    void entered();
    // Asks for the card's menu at a global position.
    void menuRequested(const QPoint& globalPos);
    // The look under the card changed (hover, lift, arrival, place): the grid repaints the shadow.
    void liftChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHover(bool hover);
    void setScrubFromPointer(const QPointF& pos);
    void paintPicture(QPainter& painter, const QRectF& box);
    void paintBadges(QPainter& painter, const QRectF& box, std::optional<double> scrub);
    void paintText(QPainter& painter, qreal top);
    void followShimmer();
    void applyGlide();
    QRectF iconRect(int which) const;  // 0 camera, 1 microphone; empty when not shown
    // The thumbnail filled into the picture box, scaled off the main thread; until it is ready
    // the thumbnail is drawn with a quick scaling.
    void requestScaledThumb();

    Project project_;
    int number_ = 0;
    bool damaged_ = false;
    bool tooLarge_ = false;
    std::optional<QImage> thumb_;
    std::optional<std::vector<QImage>> frames_;
    bool hover_ = false;
    bool pressed_ = false;
    std::optional<double> scrub_;
    Animator hoverAmount_{0.0};
    Animator thumbOpacity_{0.0};
    Animator shimmerPhase_{-1.0};
    Animator presence_{1.0};
    qreal scaleFrom_ = 1.0;
    QRect cell_;
    Animator glideX_{0.0};
    Animator glideY_{0.0};
    QImage scaledThumb_;
    QSize scaledFor_;
    quint64 scaleRequest_ = 0;
    int shotCount_ = 0;
};

}  // namespace lumivid
