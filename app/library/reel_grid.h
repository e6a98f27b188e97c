#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/library_model/reel_pictures.h"
#include "app/polish/animation.h"
#include "core/model/project.h"

namespace lumivid {

class ReelCard;

// The cards of one day as a grid of adaptive columns, 248 to 340 wide. Cards are made only as
// their rows come into view (reveal) and hidden again when they leave it, letting go of their
// pictures, so a library of thousands of reels holds pictures only for the cards near the screen. Draws the cards'
// shadows beneath them.
// When its reels change with an animation, new cards come in, kept cards glide to their new
// cells and the cards of removed reels are handed to the leave callback on their way out.
class ReelGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int minColumn = 248;
    static constexpr int maxColumn = 340;
    static constexpr int columnGap = 20;
    static constexpr int rowGap = 24;

    struct Columns {
        int count = 1;
        int width = minColumn;
        int left = 0;  // the columns are centred when they reach their widest
    };
    static Columns columnsFor(int width);
    // The smallest card of the grid, as its thumbnails are drawn for (ReelPictures).
    static ReelPictures::SmallestCard smallestCard();

    using CardSetup = std::function<void(ReelCard&)>;
    using CardLeave = std::function<void(ReelCard&, const Animation&)>;
    struct Hooks {
        // The number a reel's card shows.
        std::function<int(const Project&)> number;
        // Called with every card made, to wire it and hand it its pictures.
        CardSetup made;
        // Called with a card scrolled back into view, to hand it its pictures again.
        CardSetup revealed;
        // Called with a card that went out of sight, once it has let go of its pictures.
        CardSetup hidden;
        // Called with a shown card whose reel has left the grid, just before the card goes.
        CardLeave leave;
    };

    ReelGrid(std::vector<Project> reels, Hooks hooks, QWidget* parent = nullptr);
    ~ReelGrid() override;

    const std::vector<Project>& reels() const { return reels_; }
    // Takes a new list of reels, keeping the cards of reels still in it. With `motion`, the
    // cards made or placed until settle() animate: new ones come in, kept ones glide.
    void setReels(std::vector<Project> reels, const std::optional<Animation>& motion);
    // Ends the window in which card changes animate; later reveals (scrolling) never do.
    void settle();
    // Whether the grid lists the reel of `folder`.
    bool shows(const std::filesystem::path& folder) const;
    // A listed reel's record changed: its entry, and its card if made, take it. Nothing else
    // is laid out or drawn again.
    void updateReel(const Project& reel);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Makes and shows the cards of the rows that meet `area` (grid coordinates); hides the rest.
    void reveal(const QRect& area);
    // The card of a reel when it has been made.
    ReelCard* card(const std::filesystem::path& folder) const;
    std::vector<ReelCard*> cards() const;
    QRect cellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ReelCard* makeCard(int index);
    void refreshShadow(ReelCard* card);

    std::vector<Project> reels_;
    Hooks hooks_;
    std::map<int, QPointer<ReelCard>> cards_;
    QRect revealed_;
    // While a change animates: its motion and the folders that are new in it.
    std::optional<Animation> motion_;
    std::set<std::filesystem::path> arriving_;
};

}  // namespace lumivid
