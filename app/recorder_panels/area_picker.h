#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/recorder/recorder_views.h"
#include "platform/screen/screen_beneath_own_windows.h"

class QLabel;

namespace lumivid {

class DarkButton;
class MarkedButton;

// One picking of an area: a full-screen panel over one display, dimmed but for the drawn
// rectangle, with a crosshair, the rectangle's size and the "Cancel" and "Use Area" buttons.
class AreaPickerPanel final : public QWidget {
    Q_OBJECT

public:
    // `still`, when given, is what the screen showed: painted dimmed under the panel where no
    // compositor lets the desktop show through.
    AreaPickerPanel(const QRect& frame, std::optional<QRectF> initial, QImage still, QWidget* parent = nullptr);
    ~AreaPickerPanel() override;

    static constexpr double dimming = 0.55;
    static constexpr double smallest = 64;
    static constexpr double dragThreshold = 2;

    std::optional<QRectF> selection() const { return rect_; }
    // The screen as it was taken when the picking began; null when a compositor shows it live.
    const QImage& still() const { return still_; }
    bool isDragging() const { return anchor_.has_value(); }
    QWidget* toolbar() const { return toolbar_; }
    QLabel* sizeLabel() const { return size_; }
    DarkButton* cancelButton() const { return cancel_; }
    MarkedButton* useButton() const { return use_; }

    // Where the toolbar's top-left corner goes for a selection: under its left edge, kept off
    // the canvas's edges.
    static QPointF toolbarOrigin(const QRectF& selection, const QSizeF& canvas);

signals:
    void confirmed(QRectF area);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void confirm();
    void layOutToolbar();
    bool bigEnough() const;

    QImage still_;
    std::optional<QRectF> rect_;
    std::optional<QPointF> press_;
    std::optional<QPointF> anchor_;
    QWidget* toolbar_ = nullptr;
    QLabel* size_ = nullptr;
    QWidget* separator_ = nullptr;
    DarkButton* cancel_ = nullptr;
    MarkedButton* use_ = nullptr;
};

// The picker as the controller sees it: one picking at a time. A new picking closes the panel
// of the one before, so no full-screen panel is ever left over the desktop.
class AreaPicker final : public AreaPickerView {
public:
    ~AreaPicker() override;
    void pick(const DisplayInfo& display, const std::optional<QRectF>& initial, Done done) override;
    void standBy(bool on) override;

    AreaPickerPanel* panel() const { return panel_.data(); }
    // The smallest rectangle with whole-point edges that holds `rect`.
    static QRectF roundedOutwards(const QRectF& rect);
    // Whether the windows are on a real screen whose picture can be grabbed (not the offscreen
    // platform, whose "screen" still holds hidden windows).
    static bool hasScreenPicture();
    // What stands in for the desktop beneath the picker where there is no screen picture: the
    // desktop picture filling `size`, else the backdrop gradient.
    static QImage standInDesktop(QSize size, const QImage& desktopPicture);

private:
    void finish(std::optional<QRectF> rect);

    QPointer<AreaPickerPanel> panel_;
    Done done_;
    // While an area may be asked for, on a screen without a compositor.
    std::unique_ptr<ScreenBeneathOwnWindows> beneath_;
};

}  // namespace lumivid
