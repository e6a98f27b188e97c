/*
 * Paints a row of preview tiles, one per name in names(), each a backdrop with a small window
 * whose shadow and rounding come from the Look of that name, and the name below it. tileRect
 * centres the whole row in the widget and gives each tile the preview's width and the preview's
 * height plus one line of name. A name for which Look::named returns nothing leaves its slot empty
 * while the others keep their places. The tile named by selectedName gets a gradient edge and
 * brighter text instead of the plain border.
 */
#include "app/welcome/hero_looks.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <optional>

#include "app/polish/soft_shadow.h"
#include "app/theme/dark_card.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/welcome/mini_app.h"
#include "core/common/ci_color.h"
#include "core/looks/look.h"
#include "core/render/presets.h"

namespace lumivid {

namespace {

const QSizeF kPreview(112, 70);
const QSizeF kLookWindow(88, 50);
constexpr qreal kLookSpacing = 12.0;
constexpr qreal kNameGap = 5.0;

QFont nameFont() { return Fonts::font(FontDesign::text, 11, QFont::DemiBold); }

}  // namespace

const QStringList& HeroLooks::names() {
    static const QStringList names{QStringLiteral("Aurora"), QStringLiteral("Dusk"), QStringLiteral("Paper"),
                                   QStringLiteral("Midnight")};
    return names;
}

// The previews take no clicks; they reach whatever lies beneath.
HeroLooks::HeroLooks(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

QBrush HeroLooks::backdrop(const Look& look, const QRectF& rect) {
    if (look.background == BackgroundKind::solid) return ciColor(look.solidHex);
    const auto& gradients = Presets::gradients();
    // gradientIndex is clamped into the preset list, so an index past either end takes the nearest
    // preset.
    const auto& preset = gradients[std::size_t(std::clamp(look.gradientIndex, 0, int(gradients.size()) - 1))];
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, ciColor(preset.a));
    gradient.setColorAt(1, ciColor(preset.b));
    return gradient;
}

QRectF HeroLooks::tileRect(int index) const {
    const qreal height = kPreview.height() + kNameGap + QFontMetricsF(nameFont()).height();
    const int count = int(names().size());
    // Four tiles 112 wide with three gaps of 12 make 484, so the first tile starts 242 left of the
    // centre.
    const qreal total = count * kPreview.width() + (count - 1) * kLookSpacing;
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - total / 2 + index * (kPreview.width() + kLookSpacing), centre.y() - height / 2, kPreview.width(),
            height};
}

void HeroLooks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(names().size()); ++i) {
        const std::optional<Look> look = Look::named(names()[i].toStdString());
        if (!look) continue;
        const bool selected = names()[i] == selectedName();
        const QRectF tile = tileRect(i);
        const QRectF preview(tile.topLeft(), kPreview);

        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(preview, 5, 5);
        painter.setClipPath(clip);
        painter.fillRect(preview, backdrop(*look, preview));
        const QRectF window(preview.center().x() - kLookWindow.width() / 2, preview.center().y() - kLookWindow.height() / 2,
                            kLookWindow.width(), kLookWindow.height());
        // The Look's corner radius shrunk by a factor of six: 12 becomes 2.
        const qreal radius = look->cornerRadius / 6.0;
        // The shadow's opacity is half the Look's shadow value: 0.6 draws at 0.3.
        const SoftShadow shadow(kLookWindow, radius, 5, QColor::fromRgbF(0, 0, 0, float(look->shadow * 0.5)));
        painter.drawImage(window.topLeft() - QPointF(shadow.margin(), shadow.margin()) + QPointF(0, 3), shadow.image());
        QPainterPath windowClip;
        windowClip.addRoundedRect(window, radius, radius);
        // Intersecting keeps the preview's own rounding, so the window is clipped by both shapes
        // at once.
        painter.setClipPath(windowClip, Qt::IntersectClip);
        MiniApp::paint(painter, window);
        // Restoring drops both clips before the border and name, which lie partly outside them.
        painter.restore();

        if (selected) {
            QPainterPath edge;
            edge.addRoundedRect(preview.adjusted(1, 1, -1, -1), 4, 4);
            painter.strokePath(edge, QPen(QBrush(Ink::gradient(preview)), 2.0));
        } else {
            DarkCard::paintBorder(painter, preview, DarkCard::Selection::plain, 5);
        }
        painter.setFont(nameFont());
        painter.setPen(selected ? Ink::text() : Ink::text2());
        painter.drawText(
            QRectF(tile.left(), preview.bottom() + kNameGap, tile.width(), tile.bottom() - preview.bottom()),
            Qt::AlignLeading | Qt::AlignTop, names()[i]);
    }
}

}  // namespace lumivid
