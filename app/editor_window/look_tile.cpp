#include "app/editor_window/look_tile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/editor_window/model_text.h"
#include "app/polish/motion.h"
#include "app/polish/shimmer.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/symbols.h"
#include "core/common/ci_color.h"
#include "core/render/presets.h"

namespace lumivid {

namespace {

constexpr qreal kNameSize = 12.0;
constexpr qreal kBlurbSize = 10.5;
constexpr qreal kCheckSize = 8.5;
constexpr qreal kNameGap = 4.0;
constexpr qreal kShimmerOpacity = 0.6;
// Face width used by sizeHint; the overhang on both sides is added to it, giving 124 + 2 × 2 =
// 128.
constexpr int kNaturalWidth = 124;

QFont nameFont() { return Fonts::font(FontDesign::text, kNameSize, QFont::DemiBold); }
QFont blurbFont() { return Fonts::font(FontDesign::text, kBlurbSize); }

}  // namespace

// Wide but fixed in height: the grid may stretch a tile sideways, but its rows keep sizeHint's
// height.
LookTile::LookTile(Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(modelText(look_.name) + QStringLiteral(": ") + modelText(look_.blurb));
    setAccessibleName(modelText(look_.name));
    OptionalAnchor{QStringLiteral("look-") + modelText(look_.name)}.apply(this);
    // Each animator only repaints on its frames, so the values paintEvent reads stay current
    // without the setters calling update() themselves.
    for (Animator* animator : {&selectedAmount_, &lift_, &hoverAmount_, &fade_, &shimmer_}) {
        animator->setOnFrame([this] { update(); });
    }
}

QBrush LookTile::placeholderBrush(const Look& look, const QRectF& area) {
    switch (look.background) {
        case BackgroundKind::gradient: {
            const auto& rows = Presets::gradients();
            // The index is clamped into the preset table, so an out-of-range gradientIndex picks
            // the first or last preset instead of reading past the table.
            const std::size_t row = std::size_t(std::clamp<int>(look.gradientIndex, 0, int(rows.size()) - 1));
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            gradient.setColorAt(0.0, ciColor(rows[row].a));
            gradient.setColorAt(1.0, ciColor(rows[row].b));
            return gradient;
        }
        case BackgroundKind::solid: return ciColor(look.solidHex);
        case BackgroundKind::wallpaper: {
            QLinearGradient gradient(area.topLeft(), area.bottomLeft());
            gradient.setColorAt(0.0, ciColor("#3B4A6B"));
            gradient.setColorAt(1.0, ciColor("#1A2133"));
            return gradient;
        }
    }
    // Reached only when background holds a value other than the three handled kinds.
    return Ink::film();
}

void LookTile::setImage(const QImage& image) {
    // An image with the same cache key as the one shown (the same unchanged image data) is
    // ignored, so repeated delivery does not restart the fade.
    if (image.cacheKey() == image_.cacheKey()) return;
    previous_ = image_;
    previousWasPlaceholder_ = image_.isNull();
    image_ = image;
    // A picture (or its going) fades over the face it replaces.
    fade_.jumpTo(0.0);
    fade_.animateTo(1.0, Animation::easeOut(0.2));
    // The stand-in shimmers only while it is what the tile shows.
    if (image_.isNull() && isVisible()) {
        Shimmer::sweep(shimmer_);
    } else if (!image_.isNull()) {
        shimmer_.stop();
    }
    update();
}

void LookTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    selectedAmount_.animateTo(selected ? 1.0 : 0.0, Motion::snappy());
    // Only a hovered tile that is not the chosen one lifts, so choosing the tile under the pointer
    // lowers it again.
    lift_.animateTo(hover_ && !selected_ ? 1.0 : 0.0, Motion::snappy());
    update();
}

void LookTile::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    hoverAmount_.animateTo(hover ? 1.0 : 0.0, Motion::snappy());
    lift_.animateTo(hover_ && !selected_ ? 1.0 : 0.0, Motion::snappy());
}

void LookTile::enterEvent(QEnterEvent* event) {
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void LookTile::leaveEvent(QEvent* event) {
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void LookTile::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (image_.isNull()) Shimmer::sweep(shimmer_);
}

void LookTile::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    shimmer_.stop();
}

// Interpolates between 1 and hoverScale by the lift amount; for example, lift 0.5 gives 1 + 0.02 ×
// 0.5 = 1.01.
qreal LookTile::scale() const { return 1.0 + (hoverScale - 1.0) * lift_.value(); }

// Rounded up to whole pixels so sizeHint and the text rectangles in paintEvent agree on integer
// row heights.
qreal LookTile::nameHeight() const { return std::ceil(QFontMetricsF(nameFont()).height()); }

qreal LookTile::blurbHeight() const { return std::ceil(QFontMetricsF(blurbFont()).height()); }

QRectF LookTile::faceRect() const { return QRectF(rect()).adjusted(overhang, overhang, -overhang, -overhang); }

QRectF LookTile::previewRect() const {
    const QRectF face = faceRect();
    return {face.left(), face.top(), face.width(), previewHeight};
}

qreal LookTile::nameRoom() const {
    // Room for the check mark and its gap is reserved as soon as selected_ is set, even while the
    // mark is still growing in, so the name's elision does not change during the animation.
    const qreal check = selected_ ? kNameGap + Symbols::size(u"checkmark", kCheckSize).width() : 0.0;
    return std::max<qreal>(0.0, faceRect().width() - check);
}

QString LookTile::shownName() const {
    return QFontMetricsF(nameFont()).elidedText(modelText(look_.name), Qt::ElideRight, nameRoom());
}

QString LookTile::shownBlurb() const {
    return QFontMetricsF(blurbFont()).elidedText(modelText(look_.blurb), Qt::ElideRight, faceRect().width());
}

// Height stacks preview, spacing, name line, spacing, blurb line and both overhangs; with a
// 15-pixel name line and a 13-pixel blurb line that is 74 + 5 + 15 + 5 + 13 + 4 = 116.
QSize LookTile::sizeHint() const {
    return {kNaturalWidth + int(2 * overhang),
            int(previewHeight + spacing + nameHeight() + spacing + blurbHeight() + 2 * overhang)};
}

QSize LookTile::minimumSizeHint() const { return {40, sizeHint().height()}; }

void LookTile::paintFace(QPainter& painter, const QRectF& area, const QImage& image, qreal opacity) {
    painter.save();
    // Multiplies into the painter's current opacity, so a face fading in at 0.5 also halves the
    // shimmer drawn on it.
    painter.setOpacity(painter.opacity() * opacity);
    if (image.isNull()) {
        painter.fillRect(area, placeholderBrush(look_, area));
        painter.setOpacity(painter.opacity() * kShimmerOpacity);
        Shimmer::paint(painter, area, 0.0, shimmer_.value());
    } else {
        // Fitted whole, its proportions kept, on the film colour.
        const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    painter.restore();
}

void LookTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scaling about the centre lets the lifted face grow evenly on all sides into the overhang.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);

    const QRectF preview = previewRect();
    QPainterPath shape;
    shape.addRoundedRect(preview, previewRadius, previewRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(preview, Ink::film());
    const qreal fade = std::clamp(fade_.value(), 0.0, 1.0);
    // The old face is drawn fully opaque underneath, and only the new face's opacity ramps, so the
    // preview never shows through to the film colour mid-fade.
    if (fade < 1.0) paintFace(painter, preview, previousWasPlaceholder_ ? QImage() : previous_, 1.0);
    paintFace(painter, preview, image_, fade);
    painter.restore();

    // The border, inside the edge: the gradient for the chosen Look, else a hairline that
    // strengthens under the pointer.
    const qreal chosen = std::clamp(selectedAmount_.value(), 0.0, 1.0);
    const qreal hovered = std::clamp(hoverAmount_.value(), 0.0, 1.0);
    painter.setBrush(Qt::NoBrush);
    // The hairline fades out as the gradient border fades in. The hairline's alpha moves from the
    // normal to the strong hairline's alpha in step with the hover amount.
    if (chosen < 1.0) {
        painter.setOpacity(1.0 - chosen);
        QColor line = Ink::hairline();
        line.setAlphaF(float(Ink::hairline().alphaF() +
                             (Ink::hairlineStrong().alphaF() - Ink::hairline().alphaF()) * hovered));
        painter.setPen(QPen(line, 1.0));
        // The 0.5 inset puts the 1-pixel stroke on pixel centres just inside the clipped preview's
        // edge.
        painter.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), previewRadius - 0.5, previewRadius - 0.5);
    }
    if (chosen > 0.0) {
        painter.setOpacity(chosen);
        painter.setPen(QPen(QBrush(Ink::gradient(preview)), 2.0));
        // A 2-pixel pen inset by 1 keeps the whole gradient stroke inside the preview.
        painter.drawRoundedRect(preview.adjusted(1, 1, -1, -1), previewRadius - 1, previewRadius - 1);
    }
    painter.setOpacity(1.0);

    // The name, with the check mark of the chosen Look growing from its centre.
    const qreal nameTop = preview.bottom() + spacing;
    const QFontMetricsF nameMetrics(nameFont());
    const qreal checkWidth = Symbols::size(u"checkmark", kCheckSize).width();
    const QRectF face = faceRect();
    const QString name = shownName();
    painter.setFont(nameFont());
    painter.setPen(selected_ ? Ink::text() : Ink::text2());
    // The rectangle is only as wide as the drawn text, so the check mark placed after its right
    // edge sits right after the name.
    const QRectF nameRect(face.left(), nameTop, nameMetrics.horizontalAdvance(name), nameHeight());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (chosen > 0.0) {
        const QRectF check(nameRect.right() + kNameGap, nameTop, checkWidth, nameHeight());
        painter.save();
        painter.translate(check.center());
        // Scales the check mark about its own centre by the selection amount, so it grows from a
        // point as the tile becomes chosen.
        painter.scale(chosen, chosen);
        painter.translate(-check.center());
        Symbols::draw(painter, check, u"checkmark", Ink::accent(), kCheckSize);
        painter.restore();
    }

    const QRectF blurbRect(face.left(), nameTop + nameHeight() + spacing, face.width(), blurbHeight());
    painter.setFont(blurbFont());
    painter.setPen(Ink::text3());
    painter.drawText(blurbRect, Qt::AlignLeft | Qt::AlignVCenter, shownBlurb());
}

}  // namespace lumivid
