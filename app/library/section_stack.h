#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/polish/animation.h"

namespace lumivid {

class Animator;
class DaySection;

// The library's day sections one under the other, 28 apart, each as tall as its grid needs at
// the stack's width. Placed by hand rather than by a layout, so that when the sections change
// with an animation the ones that stay glide from where they stood to their new place.
class SectionStack : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 28;

    explicit SectionStack(QWidget* parent = nullptr);
    ~SectionStack() override;

    // The sections in their new order (already children of the stack); with `motion` the ones
    // already shown glide to their new places.
    void setSections(std::vector<DaySection*> sections, const std::optional<Animation>& motion);
    std::vector<DaySection*> sections() const;
    // How far down the sections are drawn now: past the stack's natural height while one
    // glides up from below, so the stack must be that tall not to cut it off.
    int extent() const;
    // Called whenever a section has moved.
    void setOnMoved(std::function<void()> moved) { moved_ = std::move(moved); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Entry {
        QPointer<DaySection> section;
        int home = 0;
        std::unique_ptr<Animator> glide;
    };
    void arrange(const std::optional<Animation>& motion);
    void place(Entry& entry);

    std::vector<std::unique_ptr<Entry>> entries_;
    std::function<void()> moved_;
};

}  // namespace lumivid
