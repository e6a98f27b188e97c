#pragma once

#include <QWidget>

#include <vector>

namespace lumivid {

// A strip of dark film with a row of sprocket holes along each edge, as a decorative band. It
// fills whatever size its parent gives it.
class FilmBand : public QWidget {
    Q_OBJECT

public:
    struct Holes {
        qreal holeWidth = 8.0;
        qreal holeHeight = 5.0;
        qreal pitch = 20.0;  // from one hole's left edge to the next
        qreal edge = 12.0;   // height of the film above and below the picture, holes centred in it
    };

    explicit FilmBand(Holes holes, QWidget* parent = nullptr);

    const Holes& holes() const { return holes_; }

    // Left edges of the holes of one row across `width`: the first centred half a pitch from
    // the left, none starting at or past the right edge. A pitch of zero or less gives none.
    static std::vector<qreal> holeLefts(qreal width, const Holes& holes);
    static void paint(QPainter& painter, const QSizeF& size, const Holes& holes);

    static constexpr qreal holeRadius = 1.2;
    static constexpr qreal holeOpacity = 0.085;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Holes holes_;
};

}  // namespace lumivid
