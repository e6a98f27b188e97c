#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include "qt_printing.h"

#include "app/render_sheet/output_name.h"
#include "app/render_sheet/preset_card.h"
#include "app/render_sheet/render_preset.h"
#include "app/theme/ink.h"
#include "core/model/project_settings.h"
#include "widget_support.h"

namespace lumivid {
namespace {

constexpr QSizeF kSource{1440, 900};

struct PresetCase {
    RenderPreset preset;
    int shortSide;
    int fps;
    int gifWidth;
    AspectRatio reelCanvas;
    QSize size;
    int frameRate;
    const char* name;  // the default name of a reel called "Demo"
    FillMode fill;
};

class PresetOptions : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetOptions, GiveTheirCanvasRateAndName) {
    const PresetCase& c = GetParam();
    ProjectSettings settings;
    settings.aspect = c.reelCanvas;
    const ExportOptions options = presetOptions(c.preset, c.shortSide, c.fps, c.gifWidth);
    EXPECT_EQ(options.outputSize(settings, kSource), c.size);
    EXPECT_EQ(options.frameRate(), c.frameRate);
    EXPECT_EQ(options.fill, c.fill);
    EXPECT_EQ(defaultBaseName("Demo", c.preset), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPreset, PresetOptions,
    testing::Values(
        PresetCase{RenderPreset::master, 1080, 60, 640, AspectRatio::wide, {1920, 1080}, 60, "Demo", FillMode::fit},
        PresetCase{RenderPreset::master, 2160, 30, 640, AspectRatio::wide, {3840, 2160}, 30, "Demo", FillMode::fit},
        PresetCase{RenderPreset::master, 720, 30, 640, AspectRatio::tall, {720, 1280}, 30, "Demo", FillMode::fit},
        PresetCase{RenderPreset::gif, 2160, 30, 480, AspectRatio::wide, {480, 270}, 12, "Demo", FillMode::fit},
        PresetCase{RenderPreset::gif, 1080, 60, 640, AspectRatio::wide, {640, 360}, 12, "Demo", FillMode::fit},
        PresetCase{RenderPreset::gif, 1080, 60, 960, AspectRatio::wide, {960, 540}, 15, "Demo", FillMode::fit},
        PresetCase{
            RenderPreset::square, 2160, 60, 960, AspectRatio::wide, {1080, 1080}, 30, "Demo (square)", FillMode::fit},
        PresetCase{RenderPreset::vertical,
                   720,
                   60,
                   640,
                   AspectRatio::wide,
                   {1080, 1920},
                   30,
                   "Demo (vertical)",
                   FillMode::fill},
        PresetCase{RenderPreset::youtube,
                   720,
                   30,
                   640,
                   AspectRatio::classic,
                   {1920, 1080},
                   60,
                   "Demo (YouTube)",
                   FillMode::fit}),
    [](const testing::TestParamInfo<PresetCase>& info) {
        return std::string(rawValue(info.param.preset)) + std::to_string(info.index);
    });

TEST(GifRate, TheSmootherRateStartsAbove700Pixels) {
    const struct {
        int width;
        int fps;
    } cases[] = {{480, 12}, {640, 12}, {700, 12}, {701, 15}, {960, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(presetOptions(RenderPreset::gif, 1080, 60, c.width).gifFPS, c.fps) << c.width;
    }
}

TEST(PresetNames, OnlyTheExactRawValueNamesAPreset) {
    const struct {
        const char* text;
        std::optional<RenderPreset> named;
        RenderPreset rendered;
    } cases[] = {
        {"master", RenderPreset::master, RenderPreset::master},
        {"gif", RenderPreset::gif, RenderPreset::gif},
        {"vertical", RenderPreset::vertical, RenderPreset::vertical},
        {"Gif", std::nullopt, RenderPreset::master},
        {"square ", std::nullopt, RenderPreset::master},
        {"", std::nullopt, RenderPreset::master},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderPresetFromRaw(c.text), c.named) << c.text;
        EXPECT_EQ(chosenPreset(c.text), c.rendered) << c.text;
    }
}

// How many bytes a text takes in a file name.
std::size_t bytesOf(const QString& text) { return static_cast<std::size_t>(text.toUtf8().size()); }

// Whether `cut` ends on a boundary between two whole characters of `whole`.
bool endsOnCharacter(const QString& whole, const QString& cut) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
    characters.setPosition(cut.size());
    return characters.isAtBoundary();
}

TEST(SafeName, KeepsWhatAFileNameMayHold) {
    const struct {
        QString typed;
        QString safe;
    } cases[] = {
        {QStringLiteral("A/B: C"), QStringLiteral("A-B- C")},
        {QStringLiteral("/demo/"), QStringLiteral("-demo-")},
        {QStringLiteral("  . take two .  "), QStringLiteral("take two")},
        {QStringLiteral("\nLaunch\t"), QStringLiteral("Launch")},
        {QStringLiteral("..."), QStringLiteral("Reel")},
        {QString(), QStringLiteral("Reel")},
        {QStringLiteral("   "), QStringLiteral("Reel")},
        {QStringLiteral("take 1.2 final"), QStringLiteral("take 1.2 final")},
        {QStringLiteral("Née – ünïcode ✓"), QStringLiteral("Née – ünïcode ✓")},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("a-b")},
    };
    for (const auto& c : cases) EXPECT_EQ(safeName(c.typed), c.safe) << c.typed.toStdString();
}

// A name typed or pasted with a line break, a tab or another control character inside keeps its
// words, each such character becoming "-" as "/" and ":" do; at the ends they are trimmed with
// the white space. Invisible joiners of emoji are not control characters and stay.
TEST(SafeName, TurnsControlCharactersInsideANameIntoDashes) {
    const QString family = QStringLiteral("👩\u200D👧");
    const struct {
        const char* what;
        QString typed;
        QString safe;
    } cases[] = {
        {"a line feed", QStringLiteral("Launch\nday two"), QStringLiteral("Launch-day two")},
        {"a tab", QStringLiteral("Launch\tday"), QStringLiteral("Launch-day")},
        {"a Windows line end", QStringLiteral("a\r\nb"), QStringLiteral("a--b")},
        {"a terminal escape", QStringLiteral("a\x1b[31mred"), QStringLiteral("a-[31mred")},
        {"a delete", QStringLiteral("take\x7f"), QStringLiteral("take-")},
        {"a next-line character", QStringLiteral("a\u0085b"), QStringLiteral("a-b")},
        {"a line separator", QStringLiteral("a\u2028b"), QStringLiteral("a-b")},
        {"a paragraph separator", QStringLiteral("a\u2029b"), QStringLiteral("a-b")},
        {"line breaks and tabs at the ends", QStringLiteral("\t\r\nDemo\n\v\f"), QStringLiteral("Demo")},
        {"nothing but control characters", QStringLiteral("\n\t\r"), QStringLiteral("Reel")},
        {"an emoji made of joined ones", family + QStringLiteral(" demo"), family + QStringLiteral(" demo")},
        // Bidirectional controls reorder what a file manager shows: "Demo\u202Egnp.exe" would read
        // as "Demoexe.png".
        {"a right-to-left override", QStringLiteral("Demo\u202Egnp.exe"), QStringLiteral("Demo-gnp.exe")},
        {"a left-to-right mark", QStringLiteral("a\u200Eb"), QStringLiteral("a-b")},
        {"a right-to-left mark", QStringLiteral("a\u200Fb"), QStringLiteral("a-b")},
        {"an embedding", QStringLiteral("a\u202Ab\u202C"), QStringLiteral("a-b-")},
        {"isolates", QStringLiteral("a\u2066b\u2069c\u2067d\u2068e"), QStringLiteral("a-b-c-d-e")},
        {"an Arabic letter mark", QStringLiteral("a\u061Cb"), QStringLiteral("a-b")},
        {"Arabic and Hebrew letters stay", QStringLiteral("عرض שלום"), QStringLiteral("عرض שלום")},
    };
    for (const auto& c : cases) EXPECT_EQ(safeName(c.typed), c.safe) << c.what;
}

TEST(SafeName, CutsALongNameAfterAWholeCharacterWithinTheFileNameLimit) {
    const QString thumb = QStringLiteral("👍🏽");          // two code points, 8 bytes
    const QString accented = QStringLiteral("e\u0301");        // a letter and its accent, 3 bytes
    const QString family = QStringLiteral("👩\u200D👩\u200D👧");  // one character of 18 bytes
    const struct {
        QString typed;
        std::size_t maxBytes;
        std::size_t expectedBytes;
    } cases[] = {
        {QString(300, u'a'), 255, 255},
        {QString(250, u'a'), 255, 250},
        {thumb.repeated(300), 255, 248},
        {accented.repeated(100), 255, 255},
        {QStringLiteral("x") + accented.repeated(100), 255, 253},
        {family.repeated(20), 255, 252},
        {QStringLiteral("é").repeated(200), 251, 250},
    };
    for (const auto& c : cases) {
        const QString safe = safeName(c.typed, c.maxBytes);
        EXPECT_EQ(bytesOf(safe), c.expectedBytes) << c.typed.left(8).toStdString();
        EXPECT_TRUE(c.typed.startsWith(safe));
        EXPECT_TRUE(endsOnCharacter(c.typed, safe)) << c.typed.left(8).toStdString();
    }
}

TEST(Destination, NamesTheFileFromTheFieldOrTheReel) {
    const std::filesystem::path folder = "/videos/Exports";
    const struct {
        QString field;
        RenderPreset preset;
        std::string file;
    } cases[] = {
        {QString(), RenderPreset::square, "Demo (square).mp4"},
        {QString(), RenderPreset::gif, "Demo.gif"},
        {QString(), RenderPreset::master, "Demo.mp4"},
        {QStringLiteral("Launch: day two"), RenderPreset::youtube, "Launch- day two.mp4"},
        {QStringLiteral("   "), RenderPreset::master, "Reel.mp4"},
        {QStringLiteral("   "), RenderPreset::gif, "Reel.gif"},
        {QStringLiteral("clip.mp4"), RenderPreset::master, "clip.mp4.mp4"},
    };
    for (const auto& c : cases) {
        const QString defaultName = QString::fromStdString(defaultBaseName("Demo", c.preset));
        const auto options = presetOptions(c.preset, 1080, 60, 640);
        EXPECT_EQ(renderDestination(c.field, defaultName, folder, options.format), folder / c.file)
            << c.field.toStdString();
    }
}

TEST(Destination, ALongNameStillFitsWithItsExtension) {
    const auto file =
        renderDestination(QStringLiteral("🎬").repeated(300), QStringLiteral("Demo"), "/tmp", ExportFormat::mp4);
    const std::string name = file.filename().string();
    EXPECT_LE(name.size(), kLongestFileNameBytes);
    EXPECT_TRUE(name.ends_with("🎬.mp4")) << name;
}

// The note under the file name: said for each character safeName() writes as "-", with the name
// it gives, and for nothing else.
TEST(RenamedNote, SaysWhichCharactersBecomeDashesAndTheName) {
    const struct {
        QString typed;
        QString note;
    } cases[] = {
        {"Demo", ""},
        {"  Demo.  ", ""},
        {"", ""},
        {"a:b", "“:” is written as “-” in file names, so this one is “a-b”."},
        {"a/b", "“/” is written as “-” in file names, so this one is “a-b”."},
        {"a:b/c", "“:” and “/” are written as “-” in file names, so this one is “a-b-c”."},
        {"a\tb", "line breaks and tabs are written as “-” in file names, so this one is “a-b”."},
        {"a:b\nc", "“:”, line breaks and tabs are written as “-” in file names, so this one is “a-b-c”."},
        {"Demo\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(renamedNote(c.typed), c.note) << c.typed.toStdString();
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// A preset card's line on what it makes takes two lines where it must, broken where both are
// about as long: never a full first line with one word left alone on the second, and only
// between two facts, so no line starts with the dot that parts them.
TEST(PresetCardLines, TwoLinesAreBalanced) {
    const QFont font = PresetCard::subtitleFont();
    const QFontMetricsF metrics(font);
    for (const RenderPreset preset : kAllRenderPresets) {
        const QString text = PresetCard::subtitle(preset);
        // From one line's room down to the width the cards get in a narrow sheet.
        for (const qreal width : {metrics.horizontalAdvance(text) + 2, 96.0, 84.0, 72.0}) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
            const QStringList lines = PresetCard::balancedLines(text, font, width);
            ASSERT_FALSE(lines.isEmpty());
            ASSERT_LE(lines.size(), 2);
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5);
                EXPECT_FALSE(line.startsWith(QChar(0x00B7))) << lines.join(u'|').toStdString();
            }
            if (lines.size() < 2 || lines.back().endsWith(QChar(0x2026))) continue;
            EXPECT_EQ(lines.join(u' '), text) << "every word, in order";
            // Balanced: the first line is no longer than the second by more than its last word,
            // else that word would have gone down.
            const QString lastWord = lines.front().section(u' ', -1);
            EXPECT_LE(metrics.horizontalAdvance(lines.front()) - metrics.horizontalAdvance(lines.back()),
                      metrics.horizontalAdvance(lastWord + u' ') + 0.5)
                << lines.join(u'|').toStdString();
            EXPECT_TRUE(lines.back().contains(u' ')) << "a word alone on the second line: "
                                                     << lines.join(u'|').toStdString();
        }
    }
}

// The cards as a narrow sheet draws them, on the sheet's plate: where a line on what the preset
// makes takes two lines, the second begins with a fact, not with the dot (a glyph a few pixels
// high at mid-height).
TEST(PresetCardLines, NarrowCardsStartTheirSecondLineWithAFact) {
    for (const RenderPreset preset : {RenderPreset::square, RenderPreset::youtube, RenderPreset::vertical}) {
        const QString subtitle = PresetCard::subtitle(preset);
        SCOPED_TRACE(subtitle.toStdString());
        QWidget sheet;
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, Ink::panel());
        sheet.setPalette(palette);
        sheet.setAutoFillBackground(true);
        sheet.resize(124, int(PresetCard::minimumHeight) + 20);
        auto* card = new PresetCard(preset, AspectRatio::wide, QSizeF(1920, 1080), &sheet);
        card->setGeometry(10, 10, 104, int(PresetCard::minimumHeight));
        // The card's text is 20 narrower than the card.
        ASSERT_EQ(PresetCard::balancedLines(subtitle, PresetCard::subtitleFont(), 84).size(), 2);
        const QImage picture = sheet.grab().toImage();
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        picture.save(QStringLiteral(LUMIVID_SHOTS_DIR "/preset-card-narrow-%1.png").arg(int(preset)));
        // Ink: anything apart from the card's plate, read beside the text.
        const int textLeft = card->x() + 10;
        const int right = card->x() + card->width() - 10;
        const QColor plate = picture.pixelColor(textLeft - 4, card->y() + card->height() - 6);
        const auto inked = [&](int x, int y) { return test::colorDistance(picture.pixelColor(x, y), plate) > 40; };
        const auto rowInked = [&](int y) {
            for (int x = textLeft - 2; x < right; ++x) {
                if (inked(x, y)) return true;
            }
            return false;
        };
        // The last line of text: the inked rows above the card's foot, up to the gap over them.
        int bottom = card->y() + card->height() - 3;
        while (bottom > card->y() && !rowInked(bottom)) --bottom;
        int top = bottom;
        while (top > card->y() && rowInked(top - 1)) --top;
        ASSERT_GT(bottom, top);
        int left = right;
        for (int y = top; y <= bottom; ++y) {
            for (int x = textLeft - 2; x < left; ++x) {
                if (inked(x, y)) left = x;
            }
        }
        int glyphRows = 0;
        for (int y = top; y <= bottom; ++y) {
            glyphRows += inked(left, y) || inked(left + 1, y) || inked(left + 2, y) ? 1 : 0;
        }
        EXPECT_GE(glyphRows, 5) << "the second line's first glyph, at x " << left << ", is " << glyphRows
                                << " pixels high";
    }
}

}  // namespace
}  // namespace lumivid
