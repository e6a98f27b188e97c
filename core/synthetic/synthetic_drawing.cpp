/*
 * Paints the fictional task app and the presenter's camera picture, each as a pure function of
 * time. Scene turns a time into the flags of the scripted story: button press, dialog fade,
 * typing, save press, sidebar switch and tick. drawApp paints the page from the background up,
 * reads those flags, and paints the dialog last so it covers everything under it. The small
 * helpers wrap QPainter fills; text is skipped when there is no QGuiApplication, so the shapes
 * still render. drawCam draws a simple face that bobs and moves its mouth with sines of t.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "core/synthetic/synthetic.h"

namespace lumivid::Synthetic {

namespace {

// Builds an opaque colour from the RGB value, then overrides its alpha with `alpha`, which runs
// from 0 to 1.
QColor hex(QRgb rgb, double alpha = 1.0) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The desktop's stock greys, as the fictional app would use them.
const QColor kBlack = hex(0x000000);
const QColor kWhite = hex(0xFFFFFF);
const QColor kGray = hex(0x808080);
const QColor kDarkGray = hex(0x555555);
const QColor kAccent = hex(0x5B5BD6);
const QColor kAccentPressed = hex(0x3F3FC8);
const QColor kLine = hex(0xE3E5EA);

// Inter when it is installed, so the fixture looks like the product's own screens; otherwise
// whatever the system offers. Asked once: the font list does not change during a run.
const QString& textFamily() {
    // A function-local static is set up once and then reused, so the font database is consulted
    // only on the first call.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Inter"))
                                      ? QStringLiteral("Inter")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

// One line of text whose box starts at (x, y), the top-left corner. Sizes are pixels of the
// frame.
void text(QPainter& p, const QString& string, double x, double y, int size, QFont::Weight weight, const QColor& color) {
    // Fonts cannot be made without an application object; the shapes still draw.
    if (qGuiApp == nullptr) return;
    QFont font(textFamily());
    font.setPixelSize(size);
    font.setWeight(weight);
    p.save();
    p.setFont(font);
    p.setPen(color);
    // The layout box is as large as the whole frame from (x, y), so a single line of text is
    // neither wrapped nor clipped inside the picture.
    p.drawText(QRectF(x, y, W, H), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, string);
    p.restore();
}

void fill(QPainter& p, const QRectF& rect, const QColor& color) { p.fillRect(rect, color); }

void rounded(QPainter& p, const QRectF& rect, double radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(rect, radius, radius);
}

void ellipse(QPainter& p, const QRectF& rect, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(rect);
}

struct Card {
    const char* today;
    const char* project;
    const char* due;
    QRgb tag;
};

// Each card shows `today` on the Today page and `project` on the Projects page; `tag` fills a pill
// drawn at 0.18 alpha.
constexpr std::array<Card, 5> kCards{{
    {"Review launch checklist", "Website refresh", "Due today", 0xFFB020},
    {"Write release notes", "Phone app 2.0", "Tomorrow", 0x22C55E},
    {"Record product demo", "Onboarding flow", "Fri", 0x5B5BD6},
    {"Send invoice to Acme", "Billing migration", "Next week", 0xEF4444},
    {"Plan Q4 roadmap", "Docs cleanup", "Oct 30", 0x06B6D4},
}};

constexpr std::array<const char*, 5> kSidebar{{"Inbox", "Today", "Projects", "Calendar", "Archive"}};

// What the scripted story shows at time t.
struct Scene {
    bool buttonPressed = false;
    bool dialogShown = false;
    double dialogOpacity = 0;
    bool fieldFocused = false;
    QString typed;
    bool savePressed = false;
    bool projects = false;
    bool fourthTicked = false;

    // The windows overlap on purpose. The press lasts until 2.2 s while the dialog already starts
    // fading in at 2.15 s. The save press at 5.3 s starts together with the 0.2 s fade-out. Typing
    // starts at 3.5 s, just after the field takes focus at 3.4 s.
    explicit Scene(double t) {
        buttonPressed = 2.0 < t && t < 2.2;
        dialogShown = 2.15 < t && t < 5.5;
        // The two factors give a fade-in over 0.25 s and a fade-out over the last 0.2 s. At t =
        // 2.25: 0.4 × 1 = 0.4. At t = 5.4: 1 × 0.5 = 0.5. The value is only drawn while
        // dialogShown holds, where both factors are positive.
        dialogOpacity = std::min((t - 2.15) * 4, 1.0) * std::min((5.5 - t) / 0.2, 1.0);
        fieldFocused = t > 3.4;
        static const QString name = QStringLiteral("Record product demo");
        // Fourteen characters are typed per second. At t = 4.0, 0.5 × 14 = 7 gives "Record ". The
        // first character appears at about 3.571 s, and all 19 are shown from about 4.857 s on.
        const double typedCount = std::trunc((t - 3.5) * 14);
        const int count = typedCount < 1 ? 0 : static_cast<int>(std::min<double>(typedCount, name.size()));
        typed = name.left(count);
        // A one-second blink: on while the whole part of 2t is even.
        if (static_cast<long long>(std::trunc(2 * t)) % 2 == 0) typed += QLatin1Char('|');
        savePressed = t > 5.3;
        projects = t > 8.5;
        fourthTicked = t > 10.2;
    }
};

void drawDialog(QPainter& p, const Scene& scene) {
    const double a = scene.dialogOpacity;
    // Dims the whole frame under the panel, at most 35 % when fully shown.
    fill(p, QRectF(0, 0, W, H), hex(0x0B0D12, 0.35 * a));
    // The panel rises 30 pixels while it fades in.
    const double x = 470;
    // At a = 0 the panel sits at y = 280; at a = 1 it sits at y = 250.
    const double y = 250 + 30 * (1 - a);
    rounded(p, QRectF(x, y, 500, 400), 18, hex(0xFFFFFF, a));
    text(p, QStringLiteral("New task"), x + 30, y + 26, 22, QFont::Bold, kBlack);
    // The field turns its focused tint once focus starts, and the typed text replaces the
    // placeholder from then on.
    rounded(p, QRectF(x + 30, y + 120, 440, 44), 10, scene.fieldFocused ? hex(0xEEF0FF, a) : hex(0xF2F3F6, a));
    if (scene.fieldFocused) {
        text(p, scene.typed, x + 46, y + 131, 16, QFont::Normal, kBlack);
    } else {
        text(p, QStringLiteral("Task name"), x + 46, y + 131, 16, QFont::Normal, kGray);
    }
    text(p, QStringLiteral("Due"), x + 30, y + 190, 14, QFont::Normal, kGray);
    rounded(p, QRectF(x + 30, y + 214, 200, 40), 10, hex(0xF2F3F6, a));
    text(p, QStringLiteral("Friday"), x + 46, y + 224, 15, QFont::Normal, kBlack);
    rounded(p, QRectF(x + 300, y + 320, 170, 46), 11, scene.savePressed ? hex(0x3F3FC8, a) : hex(0x5B5BD6, a));
    text(p, QStringLiteral("Save task"), x + 346, y + 332, 16, QFont::DemiBold, kWhite);
}

}  // namespace

void drawApp(QPainter& p, double t) {
    const Scene scene(t);
    // The helpers change the pen and brush, so save and restore hand the caller's painter back
    // unchanged.
    p.save();

    fill(p, QRectF(0, 0, W, H), hex(0xF4F5F8));

    // Title bar with the window buttons, the app's name and the search field.
    fill(p, QRectF(0, 0, W, 64), kWhite);
    fill(p, QRectF(0, 64, W, 1), kLine);
    const std::array<QRgb, 3> windowButtons{0xFF5F57, 0xFEBC2E, 0x28C840};
    for (std::size_t i = 0; i < windowButtons.size(); ++i) {
        ellipse(p, QRectF(22 + 22 * static_cast<double>(i), 25, 14, 14), hex(windowButtons[i]));
    }
    text(p, QStringLiteral("Orbit Tasks"), 110, 20, 18, QFont::DemiBold, kBlack);
    rounded(p, QRectF(560, 16, 320, 32), 9, hex(0xF0F1F4));
    text(p, QStringLiteral("Search tasks"), 588, 22, 15, QFont::Normal, kGray);

    rounded(p, QRectF(1232, 92, 150, 42), 10, scene.buttonPressed ? kAccentPressed : kAccent);
    text(p, QStringLiteral("+  New task"), 1262, 102, 16, QFont::DemiBold, kWhite);

    // Sidebar.
    fill(p, QRectF(0, 65, 250, 835), hex(0xFAFAFC));
    fill(p, QRectF(250, 65, 1, 835), kLine);
    // Row 1 ("Today") is highlighted until 8.5 s, then row 2 ("Projects").
    const std::size_t selectedRow = scene.projects ? 2 : 1;
    for (std::size_t i = 0; i < kSidebar.size(); ++i) {
        // Rows sit at y = 110, 158, 206, 254 and 302.
        const double y = 110 + 48 * static_cast<double>(i);
        const bool selected = i == selectedRow;
        // The highlight starts 10 pixels above the row and is 40 high, so it centres the 20-pixel
        // icon.
        if (selected) rounded(p, QRectF(14, y - 10, 222, 40), 9, hex(0x5B5BD6, 0.14));
        rounded(p, QRectF(30, y, 20, 20), 6, selected ? kAccent : hex(0xC5C8D0));
        if (selected) {
            text(p, QString::fromLatin1(kSidebar[i]), 64, y, 16, QFont::DemiBold, QColor::fromRgbF(0.3f, 0.3f, 0.8f));
        } else {
            text(p, QString::fromLatin1(kSidebar[i]), 64, y, 16, QFont::Normal, kDarkGray);
        }
    }

    // The page: heading and cards.
    text(p, scene.projects ? QStringLiteral("Projects") : QStringLiteral("Today"), 290, 92, 30, QFont::Bold, kBlack);
    text(p, scene.projects ? QStringLiteral("4 active projects") : QString::fromUtf8("6 tasks \u00B7 2 due soon"), 292,
         134, 15, QFont::Normal, kGray);
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        const Card& card = kCards[i];
        // Cards sit at y = 180, 272, 364, 456 and 548, which leaves a 16-pixel gap between
        // 76-pixel cards.
        const double y = 180 + 92 * static_cast<double>(i);
        rounded(p, QRectF(290, y, 760, 76), 14, kWhite);
        // The ring is drawn with an explicit pen and no brush, because the helpers only fill.
        p.setPen(QPen(kAccent, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(314, y + 26, 24, 24));
        // The first card is always ticked; the fourth (index 3) is ticked from 10.2 s on.
        if (i == 0 || (i == 3 && scene.fourthTicked)) ellipse(p, QRectF(318, y + 30, 16, 16), kAccent);
        text(p, QString::fromLatin1(scene.projects ? card.project : card.today), 356, y + 16, 17, QFont::Medium,
             kBlack);
        text(p, QString::fromLatin1(card.due), 356, y + 42, 13, QFont::Normal, kGray);
        rounded(p, QRectF(930, y + 26, 96, 24), 12, hex(card.tag, 0.18));
    }

    // Weekly progress: bars and a fill that keep moving so every frame differs.
    rounded(p, QRectF(1080, 180, 320, 300), 14, kWhite);
    text(p, QStringLiteral("Weekly progress"), 1104, 200, 16, QFont::DemiBold, kBlack);
    for (int i = 0; i < 6; ++i) {
        // Heights range from 60 to 170 pixels, with the bottom fixed at y = 450. At t = 0 and i =
        // 0, sin 0 = 0 gives 0.5 × 110 + 60 = 115.
        const double h = (0.5 * std::sin(1.4 * t + 0.9 * i) + 0.5) * 110 + 60;
        rounded(p, QRectF(1108 + 48 * i, 450 - h, 30, h), 6, i == 4 ? hex(0xFF8A3D) : hex(0x5B5BD6, 0.75));
    }
    rounded(p, QRectF(1104, 520, 272, 10), 5, hex(0xE8E9EE));
    // The width grows 40 pixels a second from 32 to 272, the track's width, and wraps every 6 s.
    // At t = 7, fmod(280, 240) = 40 gives 72.
    rounded(p, QRectF(1104, 520, std::fmod(40 * t, 240) + 32, 10), 5, hex(0x22C55E));

    // Team.
    rounded(p, QRectF(1080, 560, 320, 200), 14, kWhite);
    text(p, QStringLiteral("Team"), 1104, 580, 16, QFont::DemiBold, kBlack);
    const std::array<QRgb, 4> avatars{0xF472B6, 0x60A5FA, 0xFBBF24, 0x34D399};
    for (std::size_t i = 0; i < avatars.size(); ++i) {
        ellipse(p, QRectF(1104 + 52 * static_cast<double>(i), 620, 40, 40), hex(avatars[i]));
    }

    // Drawn after everything else so the dim and the panel cover the page and the sidebar.
    if (scene.dialogShown) drawDialog(p, scene);
    p.restore();
}

void drawCam(QPainter& p, double t) {
    // The head and shoulders rise and fall by up to 6 pixels, about once every 2.86 s.
    const double bob = 6 * std::sin(2.2 * t);
    p.save();
    QLinearGradient sky(QPointF(0, 0), QPointF(0, camH));
    sky.setColorAt(0, hex(0x3B4252));
    sky.setColorAt(1, hex(0x1F2430));
    p.fillRect(QRectF(0, 0, camW, camH), sky);
    fill(p, QRectF(330, 40, 110, 160), hex(0x8FA3BF, 0.5));       // window light
    ellipse(p, QRectF(120, 250 + bob, 240, 200), hex(0x2F3A4F));  // shoulders
    ellipse(p, QRectF(170, 90 + bob, 140, 170), hex(0xE8B796));   // face
    ellipse(p, QRectF(166, 76 + bob, 148, 70), hex(0x3A2A20));    // hair
    ellipse(p, QRectF(206, 160 + bob, 12, 14), hex(0x222222));    // eyes
    ellipse(p, QRectF(262, 160 + bob, 12, 14), hex(0x222222));
    // The mouth opens and closes as if the presenter were talking.
    ellipse(p, QRectF(222, 210 + bob, 36, 10 * std::abs(std::sin(9 * t)) + 6), hex(0x9C4A4A));
    p.restore();
}

}  // namespace lumivid::Synthetic
