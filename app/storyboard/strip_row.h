#pragma once

#include <QPixmap>
#include <QWidget>

#include <vector>

namespace lumivid {

class ShotCard;

// What scrolls inside the shot strip: the film band across its whole width, with the cards'
// shadows on it. The cards are its children and draw themselves above. Only the part brought
// into view is drawn: the band from a tile made once, the shadows of the cards that reach it.
class StripRow : public QWidget {
    Q_OBJECT

public:
    StripRow(const std::vector<ShotCard*>& cards, QWidget* parent = nullptr);

    // The band's height, centred in the row: at least the cards with room for the holes above
    // and below.
    void setBandHeight(int height);
    int bandHeight() const { return bandHeight_; }
    // How far outside a card its shadow reaches.
    static int shadowReach();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& bandTile();

    const std::vector<ShotCard*>& cards_;
    int bandHeight_ = 0;
    QPixmap tile_;
};

}  // namespace lumivid
