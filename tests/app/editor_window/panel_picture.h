#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/theme/chip_row.h"
#include "app/theme/switch_button.h"
#include "app/theme/value_slider.h"
#include "section_content_fixture.h"
#include "widget_support.h"

namespace lumivid::test {

// A picture of a section's content on its stage, read the way a person looks at it: which parts
// are in colour, where a knob stands, where anything is drawn at all.
class PanelPicture {
public:
    // Past this a pixel reads as coloured (the accent, the brand gradient, also dimmed at 0.4);
    // below `grey` as one of the greys.
    static constexpr int coloured = 48;
    static constexpr int grey = 24;

    explicit PanelPicture(const SectionFixture& fixture)
        : window_(fixture.stage.window()), image_(fixture.stage.grab()) {}

    QColor at(const QWidget* part, QPointF point) const {
        return image_.pixelColor(part->mapTo(window_, point.toPoint()));
    }
    QRect onStage(const QWidget* part) const { return QRect(part->mapTo(window_, QPoint(0, 0)), part->size()); }

    // Pixels inside the stage rectangle `area` that stand out from the stage's background.
    int ink(const QRect& area) const {
        int count = 0;
        const QRect inside = area & image_.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) count += standsOut(x, y);
        }
        return count;
    }
    int ink(const QWidget* part) const { return ink(onStage(part)); }
    // Pixels anywhere on the stage outside `part` that stand out from the background.
    int inkOutside(const QWidget* part) const { return ink(image_.rect()) - ink(part); }

    // The knob on the row `y` of `part` between `from` and `to`: the run of the row's lightest
    // pixels, whatever the opacity it is drawn at, and no wider than a knob. Its middle and its
    // colour there.
    struct Knob {
        qreal centre = 0;
        QColor colour;
    };
    std::optional<Knob> knob(const QWidget* part, qreal y, qreal from, qreal to) const {
        const QPoint origin = part->mapTo(window_, QPoint(0, 0));
        const int row = origin.y() + int(y);
        const int left = origin.x() + int(from);
        const int right = origin.x() + int(to);
        int lightest = 0;
        for (int x = left; x < right; ++x) lightest = std::max(lightest, image_.pixelColor(x, row).lightness());
        int first = -1, last = -1;
        for (int x = left; x < right; ++x) {
            if (image_.pixelColor(x, row).lightness() < lightest - 12) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0 || last - first > 16) return std::nullopt;
        return Knob{(first + last + 1) / 2.0 - origin.x(), image_.pixelColor((first + last) / 2, row)};
    }

private:
    bool standsOut(int x, int y) const { return colorDistance(image_.pixelColor(x, y), Stage::background()) > 24; }

    const QWidget* window_;
    QImage image_;
};

// A switch as drawn: the knob in the half of the capsule its state puts it in, the capsule in the
// brand's colours where the knob left it when on, and grey there when off.
inline void expectSwitchShows(const PanelPicture& picture, const SwitchButton* control, bool on) {
    SCOPED_TRACE(control->text().toStdString());
    const QRectF track = control->trackRect();
    const auto knob = picture.knob(control, track.center().y(), track.left(), track.right() + 1);
    ASSERT_TRUE(knob.has_value()) << "no knob in the capsule";
    EXPECT_EQ(knob->centre > track.center().x(), on) << "the knob at " << knob->centre;
    // Where the knob rests when the switch is in the other state.
    const qreal otherEnd = on ? track.left() + track.height() / 2 : track.right() - track.height() / 2;
    const QColor left = picture.at(control, {otherEnd, track.center().y()});
    if (on) {
        EXPECT_GE(chroma(left), PanelPicture::coloured) << left.name().toStdString();
    } else {
        EXPECT_LE(chroma(left), PanelPicture::grey) << left.name().toStdString();
    }
}

// A slider as drawn: its knob where the value stands along the track, the accent from the
// track's start up to the knob and grey beyond it.
inline void expectSliderShows(const PanelPicture& picture, const ValueSlider* slider) {
    SCOPED_TRACE(slider->shownValue().toStdString());
    const QRectF track = slider->trackRect();
    const double fraction = (slider->value() - slider->minimum()) / (slider->maximum() - slider->minimum());
    const qreal expected = track.left() + fraction * track.width();
    // Read just above the track, through the knob only: dimmed, the knob lets the track show.
    const auto knob = picture.knob(slider, track.top() - 1, 0, slider->width());
    ASSERT_TRUE(knob.has_value()) << "no knob on the track";
    EXPECT_NEAR(knob->centre, expected, 1.5);
    const qreal y = track.center().y();
    const QColor before = picture.at(slider, {(track.left() + expected) / 2 - 4, y});
    const QColor after = picture.at(slider, {(expected + track.right()) / 2 + 4, y});
    EXPECT_GE(chroma(before), PanelPicture::coloured) << "before the knob " << before.name().toStdString();
    EXPECT_LE(chroma(after), PanelPicture::grey) << "after the knob " << after.name().toStdString();
}

// A chip row as drawn: the pill in the accent under the chosen chip only (read beside its
// label, where the text does not reach).
inline void expectChipChosen(const PanelPicture& picture, const ChipRow* row, int chosen) {
    for (int i = 0; i < row->count(); ++i) {
        const QRectF chip = row->chipRect(i);
        const QColor plate = picture.at(row, {chip.left() + 6, chip.center().y()});
        if (i == chosen) {
            EXPECT_GE(chroma(plate), PanelPicture::coloured) << row->label(i).toStdString();
        } else {
            EXPECT_LE(chroma(plate), PanelPicture::grey) << row->label(i).toStdString();
        }
    }
}

}  // namespace lumivid::test
