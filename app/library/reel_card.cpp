/*
 * Draws one reel's card in the library and turns pointer moves over it into scrubbing, hover lift
 * and clicks. The picture shows one of three things: a scrub frame chosen by the pointer's
 * position, a fading-in thumbnail, or a shimmering placeholder while there is no thumbnail. Length
 * and number badges, an outline and two text lines sit around it. Each animated value (hover,
 * thumbnail fade, shimmer, presence, glide) repaints from its frame callback, and hover, presence
 * and glide also emit liftChanged. Smooth thumbnail scaling runs on a shared background queue, and
 * a request counter drops any answer made stale by a newer request or by releasePictures.
 */
#include "app/library/reel_card.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include "app/polish/background.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/shimmer.h"
#include "app/polish/soft_shadow.h"
#include "app/theme/colour_mix.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "app/theme/time_of_day.h"
#include "app/theme/tip_placement.h"
#include "core/model/choices.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

// Spacing in pixels: picture to name, name to facts line, the badges' inset, height and side
// padding, and the gap before each track symbol.
constexpr qreal kTextGap = 10.0;
constexpr qreal kLineGap = 4.0;
constexpr qreal kBadgeInset = 8.0;
constexpr qreal kBadgeHeight = 18.0;
constexpr qreal kBadgePadding = 6.0;
constexpr qreal kFactGap = 8.0;

// Made once: looking a face up costs more than drawing a card's texts.
const QFont& nameFont() {
    static const QFont font = Fonts::font(FontDesign::text, 13.0, QFont::DemiBold);
    return font;
}
const QFont& factsFont() {
    static const QFont font = Fonts::font(FontDesign::mono, 10.5, QFont::Medium);
    return font;
}
const QFont& lengthFont() {
    static const QFont font = Fonts::font(FontDesign::mono, 10.5, QFont::DemiBold);
    return font;
}
const QFont& numberFont() {
    static const QFont font = Fonts::font(FontDesign::mono, 10.0, QFont::Bold);
    return font;
}

// A black at the given opacity, used for shadows, badge plates and the playhead's shade.
QColor black(qreal alpha) {
    QColor c(Qt::black);
    c.setAlphaF(float(alpha));
    return c;
}

// Under reduced motion the hover amount animates with a fade rather than the spring.
const Animation& hoverMotion() { return reducedMotion() ? Motion::fade() : Motion::spring(); }

// Tool tips read text that looks like markup as markup; a reel's name is the user's text.
QString plainTip(const QString& text) {
    // The white-space:pre style keeps the name's spaces as typed, and escaping keeps a "<" in it
    // from starting a tag.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// The count comes from the storyboard built from the reel's settings and duration. The constructor
// and setProject cache it, since factsText runs on every paint and in iconRect.
int shotCountOf(const Project& project) {
    return int(Storyboard::shots(project.info().settings, project.info().duration).size());
}

// The cards' smooth scaling runs on Qt's shared pool at its own priority: it is what the cards
// on screen wait for. A card's newer request replaces one not started yet (a resize in steps).
BackgroundQueue& scaling() {
    static BackgroundQueue queue(*QThreadPool::globalInstance(), BackgroundQueue::Threads::asTheyAre);
    return queue;
}

}  // namespace

// One pinned scrub shared by every card. While its folder equals a card's project folder, that
// card's shownScrub reports the pinned position instead of the pointer's.
std::optional<ReelCard::DebugScrub>& ReelCard::debugScrub() {
    static std::optional<DebugScrub> pinned;
    return pinned;
}

ReelCard::ReelCard(Project project, int number, QWidget* parent)
    : QWidget(parent), project_(std::move(project)), number_(number) {
    // Hover attributes and mouse tracking deliver pointer moves with no button held, which
    // scrubbing needs.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Hover and presence change what the grid sees of the card's lift and scale, so they emit
    // liftChanged too; the shimmer repaints only the picture's rect.
    hoverAmount_.setOnFrame([this] {
        update();
        emit liftChanged();
    });
    thumbOpacity_.setOnFrame([this] { update(); });
    shimmerPhase_.setOnFrame([this] { update(pictureRect().toAlignedRect()); });
    presence_.setOnFrame([this] {
        update();
        emit liftChanged();
    });
    glideX_.setOnFrame([this] { applyGlide(); });
    glideY_.setOnFrame([this] { applyGlide(); });
    shotCount_ = shotCountOf(project_);
    setAccessibleName(QString::fromStdString(project_.info().name));
}

ReelCard::~ReelCard() = default;

void ReelCard::setProject(Project project) {
    project_ = std::move(project);
    shotCount_ = shotCountOf(project_);
    setAccessibleName(QString::fromStdString(project_.info().name));
    update();
}

void ReelCard::setDamaged(bool damaged, bool tooLarge) {
    // tooLarge only counts while damaged: setDamaged(false, true) stores false for both. The test
    // uses the same expression, so a repeated call does not repaint.
    if (damaged_ != damaged || tooLarge_ != (damaged && tooLarge)) {
        damaged_ = damaged;
        tooLarge_ = damaged && tooLarge;
        update();
    }
}

void ReelCard::setNumber(int number) {
    if (number_ != number) {
        number_ = number;
        update();
    }
}

void ReelCard::setThumb(std::optional<QImage> thumb) {
    // Only a thumbnail appearing where there was none fades in, and only on a visible card. A
    // replacement, a hidden card or a cleared thumbnail jumps straight to 1 or 0.
    const bool arriving = !thumb_ && thumb;
    thumb_ = std::move(thumb);
    // The old smooth copy belongs to the old picture, so it is dropped and a new one requested at
    // the current size.
    scaledThumb_ = QImage();
    scaledFor_ = QSize();
    requestScaledThumb();
    if (arriving && isVisible()) {
        thumbOpacity_.jumpTo(0.0);
        thumbOpacity_.animateTo(1.0, Motion::fade());
    } else {
        thumbOpacity_.jumpTo(thumb_ ? 1.0 : 0.0);
    }
    // Once a thumbnail exists the shimmer sweep stops.
    followShimmer();
    update();
}

void ReelCard::setFrames(std::optional<std::vector<QImage>> frames) {
    frames_ = std::move(frames);
    update();
}

void ReelCard::releasePictures() {
    // Drops every picture the card holds; the card shows the placeholder again once it is asked
    // for anything.
    thumb_.reset();
    frames_.reset();
    scaledThumb_ = QImage();
    scaledFor_ = QSize();
    // A smooth picture still being made for it is not wanted any more.
    ++scaleRequest_;
    thumbOpacity_.jumpTo(0.0);
    followShimmer();
}

std::optional<double> ReelCard::shownScrub() const {
    const auto& pinned = debugScrub();
    if (pinned && pinned->first && *pinned->first == project_.folder()) {
        return pinned->second;
    }
    return scrub_;
}

void ReelCard::transitionIn(const Animation& motion) {
    // Asked once, at the start: a change of the setting mid-way does not bend the path.
    scaleFrom_ = reducedMotion() ? 1.0 : insertScale;
    presence_.jumpTo(0.0);
    presence_.animateTo(1.0, motion);
}

// Clamped so the opacity and scale drawn from it stay within 0..1 whatever value the animation
// passes through.
qreal ReelCard::presence() const { return std::clamp(presence_.value(), 0.0, 1.0); }

// Linear from scaleFrom_ at presence 0 to 1 at presence 1: were scaleFrom_ 0.9, presence 0.5 would
// give 0.95.
qreal ReelCard::presenceScale() const { return scaleFrom_ + (1.0 - scaleFrom_) * presence(); }

void ReelCard::place(const QRect& cell, const std::optional<Animation>& motion) {
    // A glide needs a motion, a visible card, an earlier cell and a real move. Example: a card
    // drawn at (100, 40) sent to a cell at (300, 40) starts with an offset of (-200, 0) and
    // animates it to zero. The card therefore moves from where it is seen rather than jumping. Its
    // size changes at once.
    if (motion && isVisible() && cell_.isValid() && cell != cell_) {
        // From where it is drawn now, so a card caught mid-glide turns smoothly.
        const QPoint from = pos() - cell.topLeft();
        cell_ = cell;
        glideX_.jumpTo(from.x());
        glideY_.jumpTo(from.y());
        glideX_.animateTo(0.0, *motion);
        glideY_.animateTo(0.0, *motion);
        resize(cell.size());
        return;
    }
    // Without a glide the cell is stored and any offset is cleared.
    cell_ = cell;
    glideX_.jumpTo(0.0);
    glideY_.jumpTo(0.0);
}

void ReelCard::applyGlide() {
    if (!cell_.isValid()) {
        return;
    }
    // The cell's corner plus the rounded glide offset; liftChanged is emitted only when the
    // geometry really changes.
    const QPoint at = cell_.topLeft() + QPoint(qRound(glideX_.value()), qRound(glideY_.value()));
    if (geometry() != QRect(at, cell_.size())) {
        setGeometry(QRect(at, cell_.size()));
        emit liftChanged();
    }
}

// True when neither a thumbnail nor a scrub frame covers the picture.
bool ReelCard::showsShimmer() const { return !thumb_ && !frameIndex(); }

void ReelCard::followShimmer() {
    // The sweep runs only while someone can see it.
    const bool wanted = !thumb_ && isVisible();
    if (wanted && !shimmerPhase_.isRunning()) {
        Shimmer::sweep(shimmerPhase_);
    } else if (!wanted && shimmerPhase_.isRunning()) {
        shimmerPhase_.jumpTo(-1.0);
    }
}

// The full lift times the hover amount, so a card at rest has none, and it is always zero under
// reduced motion.
qreal ReelCard::liftNow() const { return reducedMotion() ? 0.0 : lift * hoverAmount_.value(); }

QRectF ReelCard::pictureRect() const {
    const qreal w = width();
    // The picture rests `lift` below the card's top and rises as it is hovered, reaching the top
    // at full hover. Its height is 16:9 of the width, rounded: 320 wide gives 180.
    return QRectF(0, lift - liftNow(), w, std::round(w * 9.0 / 16.0));
}

// The area the length badge may cover in a box of this size, with the same inset, height and
// padding as paintBadges. It is sized for the widest length under ten hours, so callers can keep
// other things out of it whatever length is shown.
QRectF ReelCard::lengthBadgeReach(QSizeF box) {
    // Monospaced digits: every length under ten hours is at most as wide as this one.
    const qreal text = std::ceil(QFontMetricsF(lengthFont()).horizontalAdvance(QStringLiteral("00:00.00")));
    const qreal w = text + 2 * kBadgePadding;
    return QRectF(box.width() - kBadgeInset - w, box.height() - kBadgeInset - kBadgeHeight, w, kBadgeHeight);
}

// Reserves the lift above the picture, so a hovered card's picture still fits, and rounds the
// total up.
int ReelCard::heightForCardWidth(int width) {
    const qreal picture = std::round(width * 9.0 / 16.0);
    const qreal name = QFontMetricsF(nameFont()).height();
    const qreal facts = QFontMetricsF(factsFont()).height();
    return int(std::ceil(lift + picture + kTextGap + name + kLineGap + facts));
}

// Maps the scrub's 0..1 onto the frames. With 10 frames, 0.37 gives floor(3.7) = 3, and 1.0 would
// give 10, clamped to the last index, 9.
std::optional<int> ReelCard::frameIndex() const {
    const auto s = shownScrub();
    if (!s || !frames_ || frames_->empty()) {
        return std::nullopt;
    }
    const int n = int(frames_->size());
    return std::min(int(std::floor(*s * n)), n - 1);
}

// A damaged reel shows its state instead of a length. While scrubbing it shows the time under the
// pointer: 80 s at 0.25 shows 20 s.
QString ReelCard::lengthText() const {
    if (tooLarge_) return QStringLiteral("Too Large");
    if (damaged_) return QStringLiteral("Damaged");
    const double duration = project_.info().duration;
    const auto s = shownScrub();
    return QString::fromStdString(timecode(s ? duration * *s : duration));
}

// Three digits at least: 7 gives R007, 1234 gives R1234.
QString ReelCard::numberText() const { return QString::asprintf("R%03d", number_); }

// Creation time of day, then either why the reel is damaged or its shot count and aspect.
QString ReelCard::factsText() const {
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(project_.info().created.time_since_epoch()).count());
    const QString time = timeOfDay(created.time());
    if (tooLarge_) {
        return time + QStringLiteral(" · Its project file is larger than %1").arg(QLatin1String(Project::kFileLimitText));
    }
    if (damaged_) return time + QStringLiteral(" · The recording can’t be read");
    const QString shots =
        QString::number(shotCount_) + (shotCount_ == 1 ? QStringLiteral(" shot") : QStringLiteral(" shots"));
    const QString aspect = QString::fromUtf8(valueText(project_.info().settings.aspect).data(),
                                             qsizetype(valueText(project_.info().settings.aspect).size()));
    return time + QStringLiteral(" · ") + shots + QStringLiteral(" · ") + aspect;
}

void ReelCard::paintShadow(QPainter& painter, const QRectF& picture, qreal hover) {
    // Two shadows, resting and lifted, blended by the hover amount; made once per size.
    static std::map<std::pair<int, int>, std::pair<SoftShadow, SoftShadow>> cache;
    const QSizeF size = picture.size();
    const auto key = std::make_pair(int(size.width()), int(size.height()));
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 16) {
            cache.clear();
        }
        it = cache
                 .emplace(key, std::make_pair(SoftShadow(size, pictureRadius, 8.0, black(0.35)),
                                              SoftShadow(size, pictureRadius, 16.0, black(0.55))))
                 .first;
    }
    // Each shadow is shifted up and left by its margin so its blur surrounds the picture, and is
    // skipped when nearly invisible.
    const auto draw = [&](const SoftShadow& shadow, qreal offset, qreal opacity) {
        if (opacity <= 0.001) {
            return;
        }
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawImage(picture.topLeft() + QPointF(-shadow.margin(), offset - shadow.margin()), shadow.image());
        painter.restore();
    };
    // Both shadows drop 4 px at rest and 8 px at full hover; at half hover each is drawn at half
    // opacity, 6 px down.
    const qreal h = std::clamp(hover, 0.0, 1.0);
    draw(it->second.first, 4.0 + 4.0 * h, 1.0 - h);
    draw(it->second.second, 4.0 + 4.0 * h, h);
}

// The target is the picture's size in device pixels: 320×180 at a ratio of 2 asks for 640×360.
void ReelCard::requestScaledThumb() {
    if (!thumb_ || thumb_->isNull()) {
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (pictureRect().size() * dpr).toSize();
    // scaledFor_ is set before the job runs, so the paints that follow while it is pending do not
    // queue it again.
    if (pixels.isEmpty() || (scaledFor_ == pixels && !scaledThumb_.isNull())) {
        return;
    }
    scaledFor_ = pixels;
    // Each request takes a new number, and an answer is only kept if no request or release came
    // after it.
    const quint64 request = ++scaleRequest_;
    // A thumbnail already at this size and ratio is used directly.
    if (thumb_->size() == pixels && thumb_->devicePixelRatio() == dpr) {
        // Held at this card's size already: shown as it is, without a copy.
        scaledThumb_ = *thumb_;
        return;
    }
    // Keyed by this card's address, so a newer request from the same card replaces one not yet
    // started. The job captures its own QImage, so later changes to thumb_ do not reach it.
    scaling().runLatest(
        "card:" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), this, BackgroundPriority::userInitiated,
        [pixels, dpr, source = *thumb_] {
            // Filled: aspect kept, cropped to the box.
            const QImage scaled = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Centred crop: a 1600×1000 source scaled to cover 640×360 becomes 640×400, then (400
            // − 360) / 2 = 20 rows come off the top and off the bottom.
            QImage cropped = scaled
                                 .copy(QRect((scaled.width() - pixels.width()) / 2,
                                             (scaled.height() - pixels.height()) / 2, pixels.width(), pixels.height()))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            cropped.setDevicePixelRatio(dpr);
            return cropped;
        },
        [this, request](QImage cropped) {
            // Stale answers, from an older size or a released card, are dropped.
            if (scaleRequest_ == request) {
                scaledThumb_ = std::move(cropped);
                update();
            }
        });
}

void ReelCard::paintPicture(QPainter& painter, const QRectF& box) {
    // The film colour shows around a letterboxed scrub frame and under a fading thumbnail.
    painter.fillRect(box, Ink::film());
    if (const auto index = frameIndex()) {
        const QImage& frame = (*frames_)[std::size_t(*index)];
        // Scrub frames are fitted whole inside the box, centred, and not cropped.
        const QSizeF fitted = QSizeF(frame.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, frame);
        return;
    }
    // The placeholder sits at the picture's layer, under the playhead and the badges, and gives
    // way to a scrub frame: drawn over one it would lighten the picture the pointer asked for.
    const qreal thumbOpacity = thumb_ && !thumb_->isNull() ? thumbOpacity_.value() : 0.0;
    // The shimmer fades out as the thumbnail fades in, so neither leaves a gap.
    if (thumbOpacity < 1.0) {
        painter.save();
        painter.setOpacity(painter.opacity() * (1.0 - thumbOpacity));
        Shimmer::paint(painter, box, 0.0, shimmerPhase_.value());
        painter.restore();
    }
    if (thumb_ && !thumb_->isNull()) {
        painter.save();
        painter.setOpacity(painter.opacity() * thumbOpacity);
        const QSize pixels = (box.size() * devicePixelRatioF()).toSize();
        if (!scaledThumb_.isNull() && scaledFor_ == pixels) {
            painter.drawImage(box.topLeft(), scaledThumb_);
        } else {
            // A quick picture for the frames until the smooth one arrives.
            requestScaledThumb();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const QSizeF source = QSizeF(thumb_->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(box.center() - QPointF(source.width() / 2, source.height() / 2), source);
            painter.drawImage(target, *thumb_);
        }
        painter.restore();
    }
}

void ReelCard::paintBadges(QPainter& painter, const QRectF& box, std::optional<double> scrub) {
    // The playhead is a 1.5 px white line at the scrub's x, with a dark copy half a pixel lower so
    // it reads over light frames.
    if (scrub) {
        const qreal x = box.left() + *scrub * box.width();
        QPainterPath line;
        line.addRect(QRectF(x - 0.75, box.top(), 1.5, box.height()));
        painter.fillPath(line.translated(0, 0.5), black(0.6));
        painter.fillPath(line, Qt::white);
    }
    // Each badge's width follows its text. The length badge sits at the bottom right and the
    // number at the top left, both kBadgeInset from the edges.
    const auto badge = [&](const QString& text, const QFont& font, const QColor& textColor, qreal fill,
                           bool bottomRight) {
        const QFontMetricsF metrics(font);
        const qreal w = std::ceil(metrics.horizontalAdvance(text)) + 2 * kBadgePadding;
        const QRectF r = bottomRight ? QRectF(box.right() - kBadgeInset - w, box.bottom() - kBadgeInset - kBadgeHeight,
                                              w, kBadgeHeight)
                                     : QRectF(box.left() + kBadgeInset, box.top() + kBadgeInset, w, kBadgeHeight);
        QPainterPath plate;
        plate.addRoundedRect(r, 3, 3);
        painter.fillPath(plate, black(fill));
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(r, Qt::AlignCenter, text);
    };
    badge(lengthText(), lengthFont(), Qt::white, 0.7, true);
    badge(numberText(), numberFont(), withAlpha(Qt::white, 0.85), 0.55, false);
}

// `which` is 0 for the camera symbol and 1 for the mic. It gives an empty rect when the reel lacks
// that track. paintText and the tooltips both use it, so the tip matches what is drawn.
QRectF ReelCard::iconRect(int which) const {
    const bool camera = project_.info().hasCamera;
    const bool sound = project_.info().hasAudio;
    if ((which == 0 && !camera) || (which == 1 && !sound)) {
        return {};
    }
    const QFontMetricsF metrics(factsFont());
    const QRectF picture = pictureRect();
    const qreal nameHeight = QFontMetricsF(nameFont()).height();
    const qreal top = picture.bottom() + kTextGap + nameHeight + kLineGap;
    // Symbols follow the full facts text, and the mic moves past the camera when both are shown.
    // Each is centred on the facts line's height.
    qreal x = 2.0 + metrics.horizontalAdvance(factsText());
    const QSizeF cameraSize = Symbols::size(u"person.crop.circle", 10.5);
    const QSizeF micSize = Symbols::size(u"mic", 10.5);
    x += kFactGap;
    if (which == 1 && camera) {
        x += cameraSize.width() + kFactGap;
    }
    const QSizeF size = which == 0 ? cameraSize : micSize;
    return QRectF(x, top + (metrics.height() - size.height()) / 2, size.width(), size.height());
}

void ReelCard::paintText(QPainter& painter, qreal top) {
    // Text is inset 2 px on each side; a long name is cut with an ellipsis at the right.
    const qreal inner = width() - 4.0;
    const QFontMetricsF nameMetrics(nameFont());
    painter.setFont(nameFont());
    painter.setPen(Ink::text());
    const QString name = nameMetrics.elidedText(QString::fromStdString(project_.info().name), Qt::ElideRight, inner);
    painter.drawText(QRectF(2.0, top, inner, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    const qreal factsTop = top + nameMetrics.height() + kLineGap;
    const QFontMetricsF factsMetrics(factsFont());
    painter.setFont(factsFont());
    painter.setPen(Ink::text3());
    painter.drawText(QRectF(2.0, factsTop, inner, factsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     factsText());
    if (const QRectF r = iconRect(0); !r.isEmpty()) {
        Symbols::draw(painter, r, u"person.crop.circle", Ink::text3(), 10.5);
    }
    if (const QRectF r = iconRect(1); !r.isEmpty()) {
        Symbols::draw(painter, r, u"mic", Ink::text3(), 10.5);
    }
}

void ReelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF box = pictureRect();
    QPainterPath rounded;
    rounded.addRoundedRect(box, pictureRadius, pictureRadius);
    const auto scrub = shownScrub();
    // While the card arrives, every later drawing is faded and scaled about the card's centre
    // (translate, scale, translate back).
    if (const qreal p = presence(); p < 1.0) {
        const qreal scale = presenceScale();
        const QPointF centre = QRectF(rect()).center();
        painter.setOpacity(p);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }

    painter.save();
    // Picture and badges are clipped to the rounded corners; the outline and text are drawn after
    // the clip is lifted.
    painter.setClipPath(rounded);
    paintPicture(painter, box);
    paintBadges(painter, box, scrub);
    painter.restore();

    // The outline inside the picture's edge: a hairline, or the gradient while hovered.
    const qreal h = hoverAmount_.value();
    // Each stroke is inset by half its width so it lies wholly inside the picture's edge. Its
    // radius shrinks likewise, so the curve stays concentric.
    const auto outline = [&](const QBrush& brush, qreal width, qreal opacity) {
        if (opacity <= 0.001) {
            return;
        }
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.setPen(QPen(brush, width));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), pictureRadius - inset,
                                pictureRadius - inset);
        painter.restore();
    };
    // The hairline and the gradient crossfade with the hover amount.
    outline(Ink::hairline(), 1.0, 1.0 - h);
    outline(QBrush(Ink::gradient(box)), 1.5, h);

    paintText(painter, box.bottom() + kTextGap);
}

void ReelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size needs a new smooth thumbnail.
    requestScaledThumb();
}

void ReelCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followShimmer();
}

void ReelCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followShimmer();
    // A card hidden by scrolling comes back at rest.
    presence_.jumpTo(1.0);
    if (cell_.isValid()) {
        // Any glide under way is dropped, so the card sits in its cell when shown again.
        place(cell_, std::nullopt);
    }
}

// Repeated calls do nothing; entered is emitted only on entering, while liftChanged is emitted
// either way.
void ReelCard::setHover(bool hover) {
    if (hover_ == hover) {
        return;
    }
    hover_ = hover;
    hoverAmount_.animateTo(hover ? 1.0 : 0.0, hoverMotion());
    if (hover) {
        emit entered();
    }
    emit liftChanged();
}

void ReelCard::setScrubFromPointer(const QPointF& pos) {
    const QRectF box = pictureRect();
    std::optional<double> next;
    if (box.contains(pos)) {
        // The pointer's share of the picture's width: on a picture from 0 to 320, x = 80 gives
        // 0.25. Outside the picture there is no scrub, and max(…, 1) keeps a zero-wide card from
        // dividing by zero.
        next = std::clamp((pos.x() - box.left()) / std::max(box.width(), 1.0), 0.0, 1.0);
    }
    if (next != scrub_) {
        scrub_ = next;
        update();
    }
}

void ReelCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHover(true);
    setScrubFromPointer(event->position());
}

void ReelCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(false);
    // Leaving also disarms a press, so a release outside the card never opens it.
    scrub_.reset();
    pressed_ = false;
    update();
}

void ReelCard::mouseMoveEvent(QMouseEvent* event) {
    if (!hover_) {
        setHover(true);
    }
    setScrubFromPointer(event->position());
}

// Only a left press arms a click.
void ReelCard::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void ReelCard::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the card.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        emit opened();
    }
}

void ReelCard::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair has opened the reel already.
    event->accept();
}

// The global position lets the menu open at the pointer.
void ReelCard::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(event->globalPos()); }

bool ReelCard::event(QEvent* event) {
    // Symbols get their own tips; elsewhere the tip names the reel.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        if (iconRect(0).contains(help->pos())) {
            tip = QStringLiteral("Includes camera");
        } else if (iconRect(1).contains(help->pos())) {
            tip = QStringLiteral("Includes sound");
        } else {
            tip = QStringLiteral("Open “") + QString::fromStdString(project_.info().name) +
                  QStringLiteral("” — hover to scrub through it");
        }
        // Over the picture the pointer scrubs through the reel: the tip stays off the frame.
        const QRect picture = pictureRect().toAlignedRect();
        // The picture's rect is given in global coordinates, as the placement expects screen
        // space.
        const QRect keepClear =
            picture.contains(help->pos()) ? QRect(mapToGlobal(picture.topLeft()), picture.size()) : QRect();
        TipPlacement::show(plainTip(tip), help->globalPos(), this, keepClear);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace lumivid
