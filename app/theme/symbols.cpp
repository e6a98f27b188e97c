/*
 * Maps interface names to glyphs of the icon font by a linear search of one constant table, giving
 * 0 when a name is not there. size and draw share that lookup and measure or paint the glyph in a
 * font scaled from the text size. Both check the portrait-inward name first, so that symbol is
 * drawn as paths instead of as its glyph. draw saves and restores the painter around its own font
 * and pen.
 */
#include "app/theme/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

#include "app/theme/fonts.h"

namespace lumivid {

namespace {

struct SymbolEntry {
    // A UTF-16 literal, compared against a name as a QStringView without building a QString.
    const char16_t* name;
    char32_t codePoint;  // Material Icons; the icon's own name in the comment
};

// Every symbol the screens name, with the Material icon closest in meaning.
constexpr std::array<SymbolEntry, 58> kSymbols{{
    {u"arrow.right", 0xe5c8},                                // arrow_forward
    {u"arrow.triangle.2.circlepath", 0xe863},                // autorenew
    {u"arrow.uturn.backward", 0xe166},                       // undo
    {u"arrow.uturn.forward", 0xe15a},                        // redo
    {u"backward.end.fill", 0xe045},                          // skip_previous
    {u"bandage.fill", 0xe3f3},                               // healing
    {u"checkmark", 0xe5ca},                                  // check
    {u"checkmark.circle.fill", 0xe86c},                      // check_circle
    {u"checkmark.seal", 0xef76},                             // verified
    {u"chevron.down", 0xe5cf},                               // expand_more
    {u"chevron.left", 0xe5cb},                               // chevron_left
    {u"chevron.right", 0xe5cc},                              // chevron_right
    {u"chevron.up.chevron.down", 0xe5d7},                    // unfold_more
    {u"cursorarrow", 0xe323},                                // mouse
    {u"cursorarrow.slash", 0xf023},                          // hide_source
    {u"display", 0xe30c},                                    // desktop_windows
    {u"doc.on.doc", 0xe14d},                                 // content_copy
    {u"exclamationmark.circle.fill", 0xe000},                // error
    {u"exclamationmark.triangle", 0xe002},                   // warning
    {u"exclamationmark.triangle.fill", 0xe002},              // warning
    {u"externaldrive", 0xe1db},                              // storage
    {u"film", 0xe02c},                                       // movie
    {u"film.stack", 0xe04a},                                 // video_library
    {u"folder", 0xe2c7},                                     // folder
    {u"forward.end.fill", 0xe044},                           // skip_next
    {u"forward.fill", 0xe01f},                               // fast_forward
    {u"gearshape", 0xe8b8},                                  // settings
    {u"info.circle", 0xe88f},                                // info_outline
    {u"macwindow", 0xe069},                                  // web_asset
    {u"mic", 0xe02a},                                        // mic_none
    {u"mic.fill", 0xe029},                                   // mic
    {u"mic.slash", 0xe02b},                                  // mic_off
    {u"pause.circle.fill", 0xe035},                          // pause_circle_filled
    {u"pause.fill", 0xe034},                                 // pause
    {u"pencil", 0xe3c9},                                     // edit
    {u"person.crop.circle", 0xe853},                         // account_circle
    {u"play", 0xe037},                                       // play_arrow
    {u"play.fill", 0xe037},                                  // play_arrow
    {u"play.rectangle", 0xe63a},                             // ondemand_video
    {u"plus.magnifyingglass", 0xe8ff},                       // zoom_in
    {u"record.circle", 0xe837},                              // radio_button_checked
    {u"record.circle.fill", 0xe061},                         // fiber_manual_record
    {u"rectangle.compress.vertical", 0xeb98},                // merge
    {u"rectangle.dashed", 0xef52},                           // highlight_alt
    {u"rectangle.on.rectangle", 0xe3e0},                     // filter_none
    {u"rectangle.portrait.arrowtriangle.2.inward", 0xe3c5},  // crop_portrait; drawn (see below)
    {u"rectangle.split.3x1", 0xe8f3},                        // view_week
    {u"scissors", 0xe14e},                                   // content_cut
    {u"scissors.badge.ellipsis", 0xe0b6},                    // call_split
    {u"slider.horizontal.3", 0xe429},                        // tune
    {u"square.and.arrow.down", 0xe2c4},                      // file_download
    {u"timer", 0xe425},                                      // timer
    {u"trash", 0xe872},                                      // delete
    {u"video.fill", 0xe04b},                                 // videocam
    {u"video.slash", 0xe04c},                                // videocam_off
    {u"wand.and.stars", 0xe663},                             // auto_fix_high
    {u"xmark", 0xe5cd},                                      // close
    {u"xmark.circle.fill", 0xe5c9},                          // cancel
}};

// A text size of 10 yields a symbol font sized 12.
constexpr qreal kEmPerTextSize = 1.2;

// Builds a string from one code point; fromUcs4 also takes a code point beyond the 16-bit range,
// as a surrogate pair.
QString glyphText(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

// Symbols whose glyph in the icon font says something else (a bare portrait rectangle reads as
// an empty checkbox), drawn here as paths in the weight of the glyphs.
constexpr QStringView kPortraitInward = u"rectangle.portrait.arrowtriangle.2.inward";

// A portrait frame with an arrowhead on each side pointing in: a wide picture filling a tall
// frame.
QSizeF portraitInwardSize(qreal textSize) { return {textSize * 1.7, textSize * 1.25}; }

// Everything is scaled from textSize and centred on the box. At 10 the stroke is 1.2 and the frame
// 10.5 tall and about 6.1 wide. Each arrowhead's tip sits 1 px off the frame, with its base 3 px
// further out and 4.5 px tall. The drawing therefore spans about 14.1 by 10.5, inside the 17 by
// 12.5 that size() reports.
void drawPortraitInward(QPainter& painter, const QRectF& box, const QColor& color, qreal textSize) {
    // At least one pixel, so the frame stays visible at small sizes.
    const qreal stroke = std::max<qreal>(1.0, textSize * 0.12);
    const qreal height = textSize * 1.05;
    const qreal width = height * 0.58;
    const QRectF frame(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the pen's outer edge lies on the frame rect rather than half a
    // stroke beyond it.
    const qreal inset = stroke / 2;
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), stroke * 1.2, stroke * 1.2);
    const qreal gap = textSize * 0.1;
    const qreal reach = textSize * 0.3;
    const qreal half = reach * 0.75;
    const qreal middle = frame.center().y();
    QPainterPath heads;
    // Each arrowhead is a triangle whose tip points at the frame, the left one opening leftwards
    // and the right one rightwards.
    const qreal leftTip = frame.left() - gap;
    heads.moveTo(leftTip, middle);
    heads.lineTo(leftTip - reach, middle - half);
    heads.lineTo(leftTip - reach, middle + half);
    heads.closeSubpath();
    const qreal rightTip = frame.right() + gap;
    heads.moveTo(rightTip, middle);
    heads.lineTo(rightTip + reach, middle - half);
    heads.lineTo(rightTip + reach, middle + half);
    heads.closeSubpath();
    // The heads are filled, not stroked, so the pen is dropped before drawing them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(heads);
    painter.restore();
}

}  // namespace

// Stops at the first match, so a name listed twice takes its first code point; a name not in the
// table gives 0.
char32_t Symbols::codePoint(QStringView name) {
    for (const SymbolEntry& entry : kSymbols) {
        if (name == QStringView(entry.name)) {
            return entry.codePoint;
        }
    }
    return 0;
}

// In table order; the portrait-inward name is listed too, though size and draw never reach its
// glyph.
QStringList Symbols::names() {
    QStringList list;
    for (const SymbolEntry& entry : kSymbols) {
        list << QString::fromUtf16(entry.name);
    }
    return list;
}

QFont Symbols::font(qreal textSize) { return Fonts::font(FontDesign::symbols, textSize * kEmPerTextSize); }

QSizeF Symbols::size(QStringView name, qreal textSize) {
    // Checked before the lookup because this name has a table entry whose glyph would otherwise be
    // measured.
    if (name == kPortraitInward) return portraitInwardSize(textSize);
    const char32_t code = codePoint(name);
    // A name not in the table measures as an empty size, 0 by 0.
    if (code == 0) {
        return {};
    }
    const QFontMetricsF metrics(font(textSize));
    // The glyph's advance by the font's full line height, not the glyph's tight bounds.
    return {metrics.horizontalAdvance(glyphText(code)), metrics.height()};
}

void Symbols::draw(QPainter& painter, const QRectF& box, QStringView name, const QColor& color, qreal textSize) {
    // Drawn as paths, so this name never reaches the icon font.
    if (name == kPortraitInward) {
        drawPortraitInward(painter, box, color, textSize);
        return;
    }
    const char32_t code = codePoint(name);
    if (code == 0) {
        return;
    }
    painter.save();
    painter.setFont(font(textSize));
    painter.setPen(color);
    // Centred both ways in the box, whatever the box's size.
    painter.drawText(box, Qt::AlignCenter, glyphText(code));
    painter.restore();
}

}  // namespace lumivid
