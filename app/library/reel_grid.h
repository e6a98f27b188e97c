#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/model/project.h"

namespace lumivid {

class ReelCard;

// The cards of one day as a grid of adaptive columns, 248 to 340 wide. Cards are made only as
// their rows come into view (reveal) and hidden again when they leave it, so a library of
// hundreds of reels costs only the cards on screen. Draws the cards' shadows beneath them.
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

    // Called with every card made, to wire it and hand it its pictures.
    using CardSetup = std::function<void(ReelCard&)>;

    ReelGrid(std::vector<Project> reels, std::function<int(const Project&)> number, CardSetup setup,
             QWidget* parent = nullptr);
    ~ReelGrid() override;

    const std::vector<Project>& reels() const { return reels_; }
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

    std::vector<Project> reels_;
    std::function<int(const Project&)> number_;
    CardSetup setup_;
    std::map<int, QPointer<ReelCard>> cards_;
    QRect revealed_;
};

}  // namespace lumivid
