/*
 * Draws and drives one storyboard card widget for a shot, and routes its clicks and menu choices
 * into the editor model. paintEvent stacks three cached plate pixmaps, blended by the hover and
 * selection animators, then a picture pixmap that is composed again only when the shot, framing,
 * thumbnail cache key or pixel ratio changes, then the playhead, badges and caption. A left
 * release starts a timer one double-click interval long, and a single click counts only if that
 * timer runs out. A double click stops the timer and swallows the release that follows it. The
 * lift and slide animators move the widget relative to its home point. The entrance animator
 * drives a scale-and-fade effect and deletes the card once a leave has finished.
 */
#include "app/storyboard/shot_card.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "app/editor/editor_model.h"
#include "app/editor/shot_texts.h"
#include "app/polish/motion.h"
#include "app/polish/shimmer.h"
#include "app/polish/with_motion.h"
#include "app/storyboard/hatch.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/scale_fade_effect.h"
#include "app/theme/symbols.h"
#include "core/model/time_format.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

constexpr qreal kBadgeInset = 5.0;
constexpr qreal kBadgeHeight = 16.0;
constexpr qreal kBadgeRadius = 3.0;
constexpr qreal kCaptionGap = 6.0;
// Zoom levels the menu offers besides Wide, which is 1.0.
constexpr std::array<double, 4> kZoomLevels{1.5, 2.0, 2.5, 3.0};
// Speeds the menu offers; 1.0 is listed as "Normal".
constexpr std::array<double, 5> kRates{1.0, 1.5, 2.0, 4.0, 8.0};

// Scales the colour's own alpha rather than replacing it: a colour at alpha 0.5 with 0.62 ends at
// 0.31.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor black(qreal alpha) { return withAlpha(Qt::black, alpha); }

// The three plate looks, also used as part of the plate cache key.
enum class Standing { resting, hovered, selected };

// The card's rounded plate with its border, shared by every card of one size and standing.
const QPixmap& plate(const QSize& size, Standing standing, qreal pixelRatio) {
    using Key = std::tuple<int, int, int, int>;
    // Keyed by size, look and pixel ratio times 100, so 1.25 and 2.0 become 125 and 200.
    static std::map<Key, QPixmap> cache;
    const Key key{size.width(), size.height(), int(standing), int(pixelRatio * 100)};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Bounds the cache: once it holds more than 12 plates, the next miss empties it before adding
    // one.
    if (cache.size() > 12) cache.clear();
    // Sized in device pixels; the ratio set next lets the painter work in logical units.
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(QPointF(0, 0), QSizeF(size));
    QPainterPath shape;
    shape.addRoundedRect(outer, ShotCard::cornerRadius, ShotCard::cornerRadius);
    // The hovered look shares the resting fill and differs only in its border.
    painter.fillPath(shape, standing == Standing::selected ? Ink::raisedHover() : Ink::raised());
    // Stroked inside the edge: the pen's middle half its width in.
    const qreal line = standing == Standing::selected ? 2.0 : 1.0;
    // With a 2-pixel selected border the rectangle shrinks by 1 on each side, and the radius drops
    // from 9 to 8 to match.
    const QRectF inner = outer.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPen pen(standing == Standing::selected  ? QBrush(Ink::gradient(outer))
             : standing == Standing::hovered ? QBrush(Ink::hairlineStrong())
                                             : QBrush(Ink::hairline()),
             line);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, ShotCard::cornerRadius - line / 2, ShotCard::cornerRadius - line / 2);
    painter.end();
    // The reference stays valid until the cache is next cleared.
    return cache.emplace(key, pixmap).first->second;
}

void paintBadgePlate(QPainter& painter, const QRectF& rect) {
    QPainterPath shape;
    shape.addRoundedRect(rect, kBadgeRadius, kBadgeRadius);
    painter.fillPath(shape, black(0.62));
}

// Zero-padded to two digits: 7 gives "07", and 123 stays "123".
QString numberText(int number) { return QString::asprintf("%02d", number); }

// One decimal place and a multiplication sign: 2.5 gives "2.5×".
QString zoomText(double level) { return QString::asprintf("%.1f\u00D7", level); }

}  // namespace

ShotCard::ShotCard(EditorModel& model, const Shot& shot, QWidget* parent)
    : QWidget(parent), model_(model), shot_(shot) {
    // pictureHeight_ starts at 0, below the 40-pixel floor, so this call always sizes the widget.
    setPictureHeight(fullPictureHeight(model_.project().sourceSize()));
    clickTimer_.setSingleShot(true);
    // A single click is acted on only if no second click arrives within the system's double-click
    // time.
    clickTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer_, &QTimer::timeout, this, &ShotCard::singleClick);
    // Lift and slide both move the widget, so both also tell the strip to redraw the shadow under
    // it.
    lift_.setOnFrame([this] {
        place();
        emit standingChanged();
    });
    slide_.setOnFrame([this] {
        place();
        emit standingChanged();
    });
    entrance_.setOnFrame([this] { showEntrance(); });
    caption_.setOnFrame([this] { update(); });
    caption_.setAnimation(Motion::snappy());
    caption_.showText(shownCaption());
    rateBadge_.setOnFrame([this] { update(); });
    // A card made for a shot that already has a speed shows its badge at once instead of growing
    // it.
    if (const std::optional<QString> rate = shownRate()) {
        rateShown_ = *rate;
        rateBadge_.jumpTo(1.0);
    }
    shimmer_.setOnFrame([this] { update(); });
    selectedLook_.setOnFrame([this] { update(); });
    hoverLook_.setOnFrame([this] { update(); });
    updateTip();
    pivora::demoAnchor(this, QStringLiteral("shot-%1").arg(shot_.number));
}

ShotCard::~ShotCard() {
    // menu_ is a guarded pointer, so it is null once the menu has deleted itself on close.
    if (menu_) menu_->close();
}

double ShotCard::aspect() const { return shownAspect(model_.project().sourceSize()); }

double ShotCard::shownAspect(QSizeF source) {
    // A zero height gives ratio 0 and falls back to 16:9. So does an extreme size such as 100×1,
    // whose ratio of 100 is out of range.
    const double ratio = source.height() > 0 ? source.width() / source.height() : 0.0;
    // A size no recording has (a damaged reel's) draws as the usual screen rather than as a
    // sliver.
    return std::isfinite(ratio) && ratio > 0.05 && ratio < 20 ? ratio : 16.0 / 9.0;
}

// pictureWidth is 158 − 12 = 146; a 16:9 source gives about 82.1.
double ShotCard::fullPictureHeight(QSizeF source) { return pictureWidth / shownAspect(source); }

int ShotCard::heightFor(double pictureHeight) {
    // For a picture 82.125 high: 6 + 82.125 + 6 + 16 + 6 = 116.125, rounded up to 117.
    // pictureHeightIn(117) gives 83 back, not the unrounded value.
    return int(std::ceil(padding + pictureHeight + kCaptionGap + captionHeight + padding));
}

double ShotCard::pictureHeightIn(int cardHeight) {
    return cardHeight - (padding + kCaptionGap + captionHeight + padding);
}

void ShotCard::setPictureHeight(double height) {
    // Clamped to 40 first; an unchanged height returns before any resize or repaint.
    height = std::max(height, shortestPicture);
    if (height == pictureHeight_) return;
    pictureHeight_ = height;
    setFixedSize(cardWidth, heightFor(height));
    pictureStale_ = true;
    update();
}

QRectF ShotCard::pictureArea() const { return {padding, padding, pictureWidth, pictureHeight_}; }

QRectF ShotCard::pictureRect() const {
    const QRectF area = pictureArea();
    const double ratio = aspect();
    // Fits by the tighter side. In a 146×60 area, 16:9 gives a width of min(146, 106.7) and a
    // height of 60, leaving bars about 19.6 wide on each side.
    const double width = std::min(area.width(), area.height() * ratio);
    const double height = std::min(area.height(), width / ratio);
    return {area.center().x() - width / 2, area.center().y() - height / 2, width, height};
}

QRectF ShotCard::captionRect() const {
    return {padding, pictureArea().bottom() + kCaptionGap, pictureWidth, captionHeight};
}

double ShotCard::thumbTime(const Shot& shot) {
    // The later of the midpoint and 0.8 s in, capped at 0.05 s before the end. For 10–11 s this is
    // max(10.5, 10.8) = 10.8. For 10–10.4 s the cap wins at 10.35.
    return std::min(std::max(shot.mid(), shot.start + 0.8), shot.end - 0.05);
}

void ShotCard::setShot(const Shot& shot) {
    // Equality leaves the key out; the card keeps the one it is found by.
    shot_.key = shot.key;
    if (shot == shot_) return;
    // A change of number registers the demo anchor again under the new name.
    const bool renamed = shot.number != shot_.number;
    shot_ = shot;
    if (renamed) pivora::demoAnchor(this, QStringLiteral("shot-%1").arg(shot_.number));
    if (const QString caption = shownCaption(); caption != caption_.text()) caption_.setText(caption);
    // The speed badge grows in and shrinks away about its centre.
    const std::optional<QString> rate = shownRate();
    // rateShown_ keeps the old text when the speed goes back to normal, so the shrinking badge
    // still reads correctly.
    if (rate) rateShown_ = *rate;
    rateBadge_.animateTo(rate ? 1.0 : 0.0, Motion::snappy());
    updateTip();
    pictureStale_ = true;
    // The framing is asked of the model again at the next paint, and the picture is recomposed in
    // any case.
    framingStale_ = true;
    update();
}

void ShotCard::setHome(QPoint home) {
    home_ = home;
    place();
}

void ShotCard::place() {
    // The slide offset is added sideways and the lift is subtracted upward, both rounded to whole
    // pixels.
    move(home_.x() + int(std::lround(slide_.value())), home_.y() - int(std::lround(lift_.value())));
}

void ShotCard::slideHome(const Animation& animation) {
    // Starts from wherever the widget stands now, so a card moved to its old x first glides from
    // there rather than jumping.
    slide_.jumpTo(x() - home_.x());
    slide_.animateTo(0.0, animation);
}

void ShotCard::enter(const Animation& animation, Entrance entrance) {
    growing_ = entrance == Entrance::grow;
    entrance_.jumpTo(0.0);
    // showEntrance runs at once as well, so the first frame already carries the effect instead of
    // drawing the card at full size.
    entrance_.animateTo(1.0, animation);
    showEntrance();
}

void ShotCard::leave(const Animation& animation) {
    leaving_ = true;
    // Mouse events pass through a leaving card, and a pending single click is dropped so it cannot
    // select a shot that is going.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clickTimer_.stop();
    entrance_.animateTo(0.0, animation);
    showEntrance();
}

void ShotCard::showEntrance() {
    // Once the animation stops, a leaving card hides and is deleted later, and a standing one
    // drops its effect. While it runs, the effect is made once and then updated.
    const qreal amount = std::clamp(entrance_.value(), 0.0, 1.0);
    if (!entrance_.isRunning()) {
        if (leaving_) {
            hide();
            deleteLater();
            return;
        }
        // Standing: drawn straight again, without the effect's offscreen copy.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<ScaleFadeEffect*>(graphicsEffect());
    if (effect == nullptr) {
        effect = new ScaleFadeEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(amount);
    // A growing entrance scales from 0.85 to 1.0, so at amount 0.5 it is 0.925. A leave only
    // fades.
    effect->setScale(growing_ && !leaving_ ? 0.85 + 0.15 * amount : 1.0);
}

void ShotCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    selectedLook_.animateTo(selected_ ? 1.0 : 0.0, Motion::snappy());
    // Only a hovered, unselected card rises; selecting a hovered card lowers it again.
    lift_.animateTo(hover_ && !selected_ ? hoverLift : 0.0, Motion::snappy());
    emit standingChanged();
    update();
}

void ShotCard::setProgress(std::optional<double> progress) {
    if (progress == progress_) return;
    progress_ = progress;
    // Only the picture area repaints, since progress changes nothing but the playhead.
    update(pictureArea().toAlignedRect());
}

void ShotCard::refreshFraming() {
    // Only zoom shots have a framing to follow.
    if (shot_.kind != Shot::Kind::zoom) return;
    framingStale_ = true;
    update();
}

QString ShotCard::shownCaption() const { return QString::fromStdString(shot_.caption()); }

std::optional<QString> ShotCard::shownRate() const {
    // A normal speed, or a cut shot, shows no speed badge.
    if (shot_.rate == 1.0 || shot_.kind == Shot::Kind::cut) return std::nullopt;
    return rateText(shot_.rate);
}

void ShotCard::updateTip() {
    setToolTip(QStringLiteral("Shot %1 \u00B7 %2\u2013%3. Click to select, double-click to play.")
                   .arg(shot_.number)
                   .arg(QString::fromStdString(formatTime(shot_.start, true)),
                        QString::fromStdString(formatTime(shot_.end, true))));
}

// --- Pointer -------------------------------------------------------------------------------

void ShotCard::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    hoverLook_.animateTo(hover_ ? 1.0 : 0.0, Motion::snappy());
    lift_.animateTo(hover_ && !selected_ ? hoverLift : 0.0, Motion::snappy());
    emit standingChanged();
    update();
}

void ShotCard::enterEvent(QEnterEvent*) { setHover(true); }

void ShotCard::leaveEvent(QEvent*) { setHover(false); }

void ShotCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void ShotCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // std::exchange clears the flag and returns its old value, so only the release that ends a
    // double click is swallowed.
    if (std::exchange(releaseEndsDoubleClick_, false)) return;
    // Only a release over the card clicks it; the wait tells a single click from the first
    // half of a double click.
    if (rect().contains(event->position().toPoint())) clickTimer_.start();
}

void ShotCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    clickTimer_.stop();
    releaseEndsDoubleClick_ = true;
    doubleClick();
}

void ShotCard::singleClick() {
    // The lambda works only on these local copies, not on the card's members.
    const Shot shot = shot_;
    EditorModel& model = model_;
    withMotion([&] {
        // Whether the shot is selected is read from the model now, not from how the card was
        // drawn: the selection may have moved since.
        const std::optional<Shot> selected = model.selectedShot();
        // Clicking the shot that is already selected lets go of the selection.
        if (selected && selected->key == shot.key) {
            model.select(std::nullopt, false);
        } else {
            model.select(shot, true);
        }
    });
}

void ShotCard::doubleClick() {
    const Shot shot = shot_;
    EditorModel& model = model_;
    model.select(shot, true);
    // A double click on a playing reel only jumps to the shot.
    if (!model.clock().isPlaying()) model.togglePlay();
}

// --- Menu ------------------------------------------------------------------------------------

void ShotCard::buildMenu(QMenu& menu) {
    // Each item works on the shot as it was when the menu opened, through the model alone: the
    // card itself may be gone by the time an edit has rebuilt the strip.
    EditorModel* model = &model_;
    const Shot shot = shot_;
    if (shot.kind == Shot::Kind::cut) {
        // A cut shot offers only Restore; every other kind offers zoom, speed and cut.
        menu.addAction(QStringLiteral("Restore Shot"), &menu, [model, shot] { model->restoreShot(shot); });
    } else {
        QMenu* zoom = menu.addMenu(QStringLiteral("Zoom"));
        // Wide sets the zoom back to 1.0.
        zoom->addAction(QStringLiteral("Wide"), &menu, [model, shot] { model->setZoom(1.0, shot); });
        for (const double level : kZoomLevels) {
            zoom->addAction(zoomText(level), &menu, [model, shot, level] { model->setZoom(level, shot); });
        }
        QMenu* speed = menu.addMenu(QStringLiteral("Speed"));
        for (const double rate : kRates) {
            speed->addAction(rate == 1.0 ? QStringLiteral("Normal") : rateText(rate), &menu,
                             [model, shot, rate] { model->setSpeed(rate, shot); });
        }
        menu.addSeparator();
        menu.addAction(QStringLiteral("Cut Shot"), &menu, [model, shot] { model->cutShot(shot); });
    }
    // Offered only while the shot's number is below the shot count: with 5 shots, shot 5 gets no
    // join item.
    if (shot.number < int(model->shots().size())) {
        menu.addAction(QStringLiteral("Join with Next Shot"), &menu, [model, shot] { model->joinWithNext(shot); });
    }
}

void ShotCard::contextMenuEvent(QContextMenuEvent* event) {
    // Only one menu per card is open at a time. The old one closes and, through WA_DeleteOnClose,
    // deletes itself.
    if (menu_) menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildMenu(*menu);
    menu_ = menu;
    // popup returns at once, so the actions run later on the copies they captured.
    menu->popup(event->globalPos());
    event->accept();
}

// --- Drawing ---------------------------------------------------------------------------------

QPixmap ShotCard::composePicture(const QImage& thumb, const std::optional<QRectF>& framing) {
    const qreal ratio = devicePixelRatioF();
    const QRectF area = pictureArea();
    const QSizeF size = area.size();
    const qreal w = size.width();
    const qreal h = size.height();
    // The recording inside the area, in the area's own coordinates.
    const QRectF shown = pictureRect().translated(-area.topLeft());
    // One pixmap of the picture area in device pixels, drawn at paint time without scaling.
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), pictureRadius, pictureRadius);
    // Everything that follows is clipped to the picture's rounded corners.
    painter.setClipPath(clip);

    const bool cut = shot_.kind == Shot::Kind::cut;
    // Without a thumbnail the picture stays see-through: the loading sweep is drawn live under it.
    if (!thumb.isNull()) {
        painter.fillRect(QRectF(0, 0, w, h), Qt::black);
        // Filled and cropped to the recording's shape (a thumbnail may be a pixel off it):
        // scaled once here to the pixels it covers, never at paint time.
        const QSize pixels = (shown.size() * ratio).toSize();
        QImage fill = thumb.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A cut shot's frame is greyscale and drawn at 35% opacity under its stripes.
        if (cut) fill = fill.convertToFormat(QImage::Format_Grayscale8);
        fill.setDevicePixelRatio(ratio);
        const QSizeF drawn = QSizeF(fill.size()) / ratio;
        painter.save();
        painter.setClipRect(shown, Qt::IntersectClip);
        if (cut) painter.setOpacity(0.35);
        painter.drawImage(QPointF(shown.center().x() - drawn.width() / 2, shown.center().y() - drawn.height() / 2),
                          fill);
        painter.restore();
    }

    if (!cut) {
        if (const std::optional<QRectF>& f = framing) {
            // The framing is a piece of the recording, so of its fitted rectangle; everything else
            // in the area darkens, the bars beside a tall recording included.
            const QRectF r(shown.x() + f->x() * shown.width(), shown.y() + f->y() * shown.height(),
                           f->width() * shown.width(), f->height() * shown.height());
            QPainterPath outside;
            // With odd-even filling the framing rectangle becomes a hole, so only the area around
            // it darkens.
            outside.setFillRule(Qt::OddEvenFill);
            outside.addRect(QRectF(0, 0, w, h));
            outside.addRect(r);
            painter.fillPath(outside, black(0.5));
            // The accent frame with a soft glow around it.
            painter.setBrush(Qt::NoBrush);
            // Two wide, faint strokes make the glow before the solid line. The 0.75 inset is half
            // the 1.5-pixel pen, keeping that line inside the framing.
            for (const auto& [width, alpha] : {std::pair{5.5, 0.12}, std::pair{3.5, 0.24}}) {
                painter.setPen(QPen(withAlpha(Ink::accent(), alpha), width));
                painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
            }
            painter.setPen(QPen(Ink::accent(), 1.5));
            painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    } else {
        // The stripes stay inside the picture: its own rectangle first, then the rounded clip.
        painter.drawPixmap(QPointF(0, 0), Hatch::filled(size.toSize(), withAlpha(Ink::cut(), 0.35), ratio));
        QFont font = Fonts::font(FontDesign::mono, 11, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
        painter.setFont(font);
        painter.setPen(Ink::cut());
        // Besides the stripes, the picture is labelled "CUT" in the cut colour, centred.
        painter.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("CUT"));
    }
    painter.end();
    return pixmap;
}

void ShotCard::paintPlayhead(QPainter& painter, const QRectF& picture) const {
    if (!progress_) return;
    const qreal lineWidth = 1.5;
    // At the very end the line stays on the picture rather than past its edge.
    const qreal x = picture.left() + std::min(*progress_ * picture.width(), picture.width() - lineWidth);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(picture, pictureRadius, pictureRadius);
    painter.setClipPath(clip);
    // Three centred fills, 4.5 wide at 18% black, 3 wide at 30% and 1.5 wide in white, give the
    // line a soft shadow.
    painter.fillRect(QRectF(x - 1.5, picture.top(), lineWidth + 3.0, picture.height()), black(0.18));
    painter.fillRect(QRectF(x - 0.75, picture.top(), lineWidth + 1.5, picture.height()), black(0.3));
    painter.fillRect(QRectF(x, picture.top(), lineWidth, picture.height()), Qt::white);
    painter.restore();
}

void ShotCard::paintCaption(QPainter& painter, const QRectF& row) const {
    const QRectF inner = row.adjusted(2, 0, -2, 0);
    qreal textRight = inner.right();
    const qreal shown = std::clamp(rateBadge_.value(), 0.0, 1.0);
    // The badge is drawn while its animator is above 0.001 and there is text to show.
    if (shown > 0.001 && !rateShown_.isEmpty()) {
        const QFont font = Fonts::font(FontDesign::mono, 9.5, QFont::Bold);
        // The badge is the text's width plus 8 pixels, 14 high and centred on the row.
        const qreal width = QFontMetricsF(font).horizontalAdvance(rateShown_) + 8.0;
        const QRectF badge(inner.right() - width, inner.center().y() - 7.0, width, 14.0);
        painter.save();
        painter.setOpacity(shown);
        painter.translate(badge.center());
        // Scaled about its own centre; the 0.01 floor keeps the scale from reaching zero.
        painter.scale(std::max(shown, 0.01), std::max(shown, 0.01));
        painter.translate(-badge.center());
        QPainterPath shape;
        shape.addRoundedRect(badge, kBadgeRadius, kBadgeRadius);
        painter.fillPath(shape, Ink::speed());
        painter.setFont(font);
        painter.setPen(Ink::film());
        painter.drawText(badge, Qt::AlignCenter, rateShown_);
        painter.restore();
        // The caption stops 6 pixels short of the badge, and uses the full row when there is no
        // badge.
        textRight = badge.left() - 6.0;
    }
    const QRectF text(inner.left(), inner.top(), std::max(0.0, textRight - inner.left()), inner.height());
    painter.save();
    painter.setClipRect(text);
    caption_.paint(painter, text, Qt::AlignLeft | Qt::AlignVCenter, Fonts::font(FontDesign::mono, 10.5, QFont::Medium),
                   shot_.kind == Shot::Kind::cut ? withAlpha(Ink::cut(), 0.9) : Ink::text());
    painter.restore();
}

void ShotCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The plate moves between its three looks: each drawn over the last as far as it has come.
    painter.drawPixmap(0, 0, plate(size(), Standing::resting, ratio));
    const qreal selected = std::clamp(selectedLook_.value(), 0.0, 1.0);
    // Hover gives way to selection: with hover at 1 and selection at 0.4, the hovered plate is
    // drawn at 0.6.
    const qreal hovered = std::clamp(hoverLook_.value(), 0.0, 1.0) * (1.0 - selected);
    if (hovered > 0.001) {
        painter.setOpacity(hovered);
        painter.drawPixmap(0, 0, plate(size(), Standing::hovered, ratio));
    }
    if (selected > 0.001) {
        painter.setOpacity(selected);
        painter.drawPixmap(0, 0, plate(size(), Standing::selected, ratio));
    }
    painter.setOpacity(1.0);

    const QRectF picture = pictureArea();
    const QImage thumb = model_.thumb(thumbTime(shot_));
    // A missing thumbnail counts as key 0.
    const qint64 thumbKey = thumb.isNull() ? 0 : thumb.cacheKey();
    // Asked only when marked stale, and the picture is recomposed only if the framing actually
    // moved.
    if (std::exchange(framingStale_, false)) {
        std::optional<QRectF> framing;
        if (shot_.kind != Shot::Kind::cut) framing = model_.framing(shot_);
        if (framing != framing_) pictureStale_ = true;
        framing_ = framing;
    }
    // Also recomposed when the screen's pixel ratio changes, so the pixmap matches the new device
    // pixels.
    if (pictureStale_ || thumbKey != pictureThumbKey_ || !qFuzzyCompare(picture_.devicePixelRatio(), ratio)) {
        picture_ = composePicture(thumb, framing_);
        pictureThumbKey_ = thumbKey;
        pictureStale_ = false;
    }
    if (thumb.isNull()) {
        // The loading sweep starts while there is no thumbnail and stops once one arrives.
        if (!shimmer_.isRunning()) Shimmer::sweep(shimmer_);
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(picture, pictureRadius, pictureRadius);
        painter.setClipPath(clip);
        painter.fillRect(picture, Qt::black);
        Shimmer::paint(painter, picture, 0.0, shimmer_.value());
        painter.restore();
    } else if (shimmer_.isRunning()) {
        shimmer_.stop();
    }
    // Without a thumbnail the composed picture is see-through, so the sweep shows beneath it.
    painter.drawPixmap(picture.topLeft(), picture_);
    paintPlayhead(painter, picture);

    painter.setRenderHint(QPainter::Antialiasing);
    const QFont numberFont = Fonts::font(FontDesign::mono, 10, QFont::Bold);
    const QString number = numberText(shot_.number);
    // Top-left of the picture, inset 5 pixels: the digits' width plus 10, and 16 high.
    const QRectF numberBadge(picture.left() + kBadgeInset, picture.top() + kBadgeInset,
                             QFontMetricsF(numberFont).horizontalAdvance(number) + 10.0, kBadgeHeight);
    paintBadgePlate(painter, numberBadge);
    painter.setFont(numberFont);
    painter.setPen(Qt::white);
    painter.drawText(numberBadge, Qt::AlignCenter, number);
    // Zoom and cut shots get an 18-pixel badge at the top right, a scissors symbol for a cut and a
    // magnifier otherwise; wide shots get none.
    if (shot_.kind != Shot::Kind::wide) {
        const bool cut = shot_.kind == Shot::Kind::cut;
        const QRectF kindBadge(picture.right() - kBadgeInset - 18.0, picture.top() + kBadgeInset, 18.0, kBadgeHeight);
        paintBadgePlate(painter, kindBadge);
        Symbols::draw(painter, kindBadge, cut ? u"scissors" : u"plus.magnifyingglass", cut ? Ink::cut() : Qt::white,
                      9.0);
    }

    paintCaption(painter, captionRect());
}

}  // namespace lumivid
