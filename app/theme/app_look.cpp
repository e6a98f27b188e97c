/*
 * Builds the application's palettes and installs fonts, style, palette, tooltip look and
 * placement, and the focus ring, once per process. darkPalette paints all three colour groups with
 * the interface's ink, dimming only disabled text. paletteFor uses it on a dark desktop and on a
 * light one only swaps in the accent. Both give tooltips the popup colours. install reads the
 * desktop palette before setting the style, since a new style can replace the application palette.
 */
#include "app/theme/app_look.h"

#include <QApplication>
#include <QToolTip>

#include "app/theme/app_style.h"
#include "app/theme/control_ink.h"
#include "app/theme/focus_ring.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/tip_placement.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The same colours in every group, so a tooltip over an inactive or disabled widget looks the
// same.
void setTipColours(QPalette& palette) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, PopupInk::panel());
        palette.setColor(group, QPalette::ToolTipText, PopupInk::text());
    }
}

}  // namespace

QPalette AppLook::darkPalette(const QPalette& base) {
    QPalette palette = base;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Ink::canvas());
        palette.setColor(group, QPalette::Base, Ink::panel());
        palette.setColor(group, QPalette::AlternateBase, Ink::raised());
        palette.setColor(group, QPalette::Button, Ink::raised());
        palette.setColor(group, QPalette::Highlight, Ink::accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, Ink::accent());
        // Disabled text in every role uses the quiet third ink; other groups use the full text
        // colour.
        const QColor text = group == QPalette::Disabled ? Ink::text3() : Ink::text();
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, Ink::text3());
    }
    setTipColours(palette);
    return palette;
}

QPalette AppLook::paletteFor(const QPalette& desktop) {
    if (Ink::appearanceOf(desktop) == Appearance::dark) return darkPalette(desktop);
    QPalette palette = desktop;
    const QColor accent = Ink::adaptiveAccent(Appearance::light);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::Link, accent);
    }
    setTipColours(palette);
    return palette;
}

void AppLook::install() {
    // A function-level flag: the second and later calls return at once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The desktop's palette as its theme gives it, read before the style can change it.
    const QPalette desktop = QApplication::palette();
    Fonts::load();
    // What Qt writes in the interface's own text face: labels, fields, tabs, buttons of the kit.
    QApplication::setFont(Typo::body());
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(paletteFor(desktop));
    // QToolTip keeps a palette of its own apart from the application's, so it is set here too.
    QPalette tips = QToolTip::palette();
    setTipColours(tips);
    QToolTip::setPalette(tips);
    QToolTip::setFont(Typo::small());
    // Parented to the application so it lives as long as it; an application-wide filter sees every
    // object's events, tooltips included.
    auto* placement = new TipPlacement;
    placement->setParent(qApp);
    qApp->installEventFilter(placement);
    FocusRing::install();
}

}  // namespace lumivid
