#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/polish/animator.h"
#include "app/polish/clock.h"

namespace lumivid {

// Page 2: four shot cards on a film band, rising into place one after the other, left to
// right, 0.12 s apart (all at once when the user asked for less motion).
class HeroStoryboard : public QWidget {
    Q_OBJECT

public:
    struct Card {
        QString caption;
        bool zoomed = false;
    };

    explicit HeroStoryboard(QWidget* parent = nullptr);
    ~HeroStoryboard() override;

    static const std::array<Card, 4>& cards();
    // How many cards have begun to show.
    int shown() const { return shown_; }
    // The card at `position` as drawn now: its rectangle (with its rise) and opacity.
    QRectF cardRect(int position) const;
    qreal cardOpacity(int position) const;

    static constexpr std::int64_t staggerMs = 120;
    static constexpr qreal rise = 10.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintCard(QPainter& painter, int position) const;
    QRectF restingRect(int position) const;

    int shown_ = 0;
    bool entered_ = false;
    std::vector<std::unique_ptr<Animator>> appear_;
    std::vector<Clock::TimerId> delays_;
};

}  // namespace lumivid
