#pragma once

#include <vector>

#include "core/model/project_settings.h"

namespace lumivid {

// The edited movie's timeline: which stretches of the recording play, in which order and how
// fast. Source time is seconds of the recording; composition (output) time is seconds of the
// edited movie. Everything that converts between the two builds this one map, so the player,
// the compositor and the export agree on every time.
class TimeMap {
public:
    struct Piece {
        double src0 = 0;   // source second where the piece starts
        double src1 = 0;   // source second where it ends
        double comp0 = 0;  // output second where it starts
        double rate = 1;   // playback speed, never below 0.25

        double compDuration() const { return (src1 - src0) / rate; }
        bool operator==(const Piece&) const = default;
    };

    TimeMap() = default;
    // Built from the trims, cuts and speeds only. Never fails; settings that keep nothing give
    // a map without pieces.
    TimeMap(const ProjectSettings& settings, double duration);

    const std::vector<Piece>& pieces() const { return pieces_; }

    // Length of the edited movie in seconds; 0 without pieces.
    double compDuration() const;
    // The source second shown at output second `fromComposition`.
    double source(double fromComposition) const;
    // The output second at which source second `fromSource` is shown, or where the next kept
    // material begins when it falls in a cut or a trimmed part.
    double composition(double fromSource) const;

private:
    std::vector<Piece> pieces_;
};

}  // namespace lumivid
