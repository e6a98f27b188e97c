#pragma once

#include <QWidget>

#include "app/library/reel_grid.h"
#include "app/polish/animator.h"

namespace lumivid {

// One day of the library: its title as a tracked caption, the number of its reels and a rule,
// over the grid of its cards.
class DaySection : public QWidget {
    Q_OBJECT

public:
    DaySection(const QString& title, std::vector<Project> reels, ReelGrid::Hooks hooks, QWidget* parent = nullptr);
    ~DaySection() override;

    const QString& title() const { return title_; }
    ReelGrid* grid() const { return grid_; }
    // The day's reels changed; see ReelGrid::setReels.
    void setReels(std::vector<Project> reels, const std::optional<Animation>& motion);
    // A new day comes in: its title row fades in while its cards arrive.
    void fadeIn(const Animation& motion);
    QRect headerRect() const { return QRect(0, 0, width(), headerHeight); }
    qreal headerOpacity() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int headerHeight = 16;
    static constexpr int spacing = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    ReelGrid* grid_ = nullptr;
    Animator headerOpacity_{1.0};
};

}  // namespace lumivid
