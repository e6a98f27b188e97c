#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "app/polish/animator.h"
#include "core/shots/shot.h"

namespace lumivid {

// The small tag in the stage's corner naming the shot under the playhead: its number, its kind
// and, when it plays at another speed, the speed. It fades out where no shot lies under the
// playhead and keeps its place meanwhile.
class StageSlate : public QWidget {
    Q_OBJECT

public:
    // The tag's texts; `speed` is empty at normal speed and for a cut shot.
    struct Texts {
        QString number;
        QString kind;
        QString speed;
        bool operator==(const Texts&) const = default;
    };
    static Texts textsFor(const Shot& shot);

    explicit StageSlate(QWidget* parent = nullptr);

    // The shot to name, none for none. Crossing into another shot fades and slides the tag to
    // its new texts; the same shot again changes nothing.
    void setShot(const std::optional<Shot>& shot);
    const std::optional<Texts>& texts() const { return texts_; }
    // 1 while a shot is named, 0 while none is, in between while it fades.
    qreal shownAmount() const { return shown_.value(); }

    static constexpr qreal plateHeight = 22.0;
    static constexpr qreal sidePadding = 8.0;
    static constexpr qreal spacing = 8.0;
    static constexpr qreal radius = 5.0;
    static constexpr qreal fillOpacity = 0.85;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentWidth(const Texts& texts) const;
    QColor kindColor() const;

    std::optional<Texts> texts_;
    std::optional<Shot::Kind> kind_;
    std::optional<std::uint64_t> shotId_;
    bool named_ = false;  // a shot has been named since the tag was made
    Animator shown_{0.0};
    Animator width_{0.0};
};

}  // namespace lumivid
