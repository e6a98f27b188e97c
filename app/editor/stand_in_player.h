#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/playback/player.h"

namespace lumivid {

// A player that keeps the position and the playing state on a steady clock and draws no
// frame: it stands where the preview player goes, so the editor's timeline, commands and
// saving work before there is a picture to show.
class StandInPlayer final : public Player {
public:
    StandInPlayer();
    ~StandInPlayer() override;

    Status replace(std::shared_ptr<const ReelComposition> composition, std::shared_ptr<const FrameRenderer> renderer,
                   QSize size) override;
    void setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) override;
    bool hasItem() const override { return composition_ != nullptr; }

    void play() override;
    void pause() override;
    bool isPlaying() const override;

    void seek(double outputSeconds) override;
    double currentTime() const override;

    std::optional<PlayerFrame> frameForNow() override { return std::nullopt; }

private:
    using Steady = std::chrono::steady_clock;

    double duration() const;

    std::shared_ptr<const ReelComposition> composition_;
    double position_ = 0;  // where it stands while paused, or started from
    std::optional<Steady::time_point> playingSince_;
};

}  // namespace lumivid
