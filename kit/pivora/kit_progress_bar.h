#pragma once

#include <QProgressBar>

namespace pivora {

// The kit's determinate progress: a thin rounded track in the window's text colour, faint, filled
// from the leading edge in the window's accent, in place of the desktop's stock bar. The value
// and range are the progress bar's own.
class KitProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit KitProgressBar(QWidget* parent = nullptr);

    static constexpr int trackHeight = 6;
    // The part of the track the value fills, 0 to 1; 0 for a bar without a range.
    qreal fraction() const;

    QSize sizeHint() const override { return {200, trackHeight}; }
    QSize minimumSizeHint() const override { return {2 * trackHeight, trackHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pivora
