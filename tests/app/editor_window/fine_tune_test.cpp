/*
 * Drives the fine-tune box's controls with simulated clicks, drags and key presses, and checks
 * what reaches the model: which settings field changes, how many undo steps are recorded, when the
 * reel is saved, and what the controls show for stored values. Each test builds a SectionFixture
 * that owns a model and a stage, puts a FineTune into it through placeFineTune, and then acts on
 * it through pick, choose and dragColour or the shared slider and menu helpers. Most table-driven
 * tests give every case a fresh fixture, so no case sees an earlier case's edits or history. Some
 * tests also save pictures of the box and its popups into the shots directory.
 */
#include "app/editor_window/fine_tune.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_window/fine_tune_menu.h"
#include "app/theme/hex_string.h"
#include "core/common/ci_color.h"
#include "core/render/presets.h"
#include "app/theme/panel_colour_well.h"
#include "app/theme/panel_slider_row.h"
#include "popup_menu.h"
#include "section_content_fixture.h"

namespace lumivid {
namespace {

using test::SectionFixture;

// Builds the box over the fixture's model and hands it to the fixture to lay out on its stage; the
// tests keep the returned pointer and never delete it themselves.
FineTune* placeFineTune(SectionFixture& fixture) {
    auto* box = new FineTune(*fixture.model);
    fixture.place(box);
    return box;
}

// Clicks the chip whose index is the kind's enum value, so this hits the right chip only while the
// chips are laid out in the enum's order.
void pick(FineTune& box, BackgroundKind kind) { QTest::mouseClick(box.kinds()->chip(int(kind)), Qt::LeftButton); }

// The click on the menu button opens its list; the entry is then picked by its text from the menu
// that test::chooseInOpenMenu finds open.
void choose(FineTuneMenu* menu, const char* entry) {
    QTest::mouseClick(menu, Qt::LeftButton);
    test::chooseInOpenMenu(QString::fromLatin1(entry));
}

// A drag in the open colour picker's field from its top-right corner (pure hue) to `to`.
void dragColour(PanelColourWell& well, QPointF to) {
    // The click on the well opens its picker; if none opened, the ASSERT returns from this helper
    // early and the calling test carries on with the failure recorded.
    QTest::mouseClick(&well, Qt::LeftButton);
    PanelColourPicker* picker = well.picker();
    ASSERT_NE(picker, nullptr);
    const QRectF field = picker->fieldRect();
    // The press lands one pixel left of the field's top-right corner, inside the field rather than
    // on its edge, and the drag passes the centre before reaching `to`, which may lie outside the
    // field: the cases send it to (400, 400) and (-50, -50) in the picker's coordinates and expect
    // black for the first and white for the second.
    test::sendMouse(picker, QEvent::MouseButtonPress, field.topRight().toPoint() - QPoint(1, 0), Qt::LeftButton);
    test::sendMouse(picker, QEvent::MouseMove, field.center().toPoint(), Qt::LeftButton);
    test::sendMouse(picker, QEvent::MouseMove, to.toPoint(), Qt::LeftButton);
    test::sendMouse(picker, QEvent::MouseButtonRelease, to.toPoint(), Qt::NoButton);
    // Closes the picker so no popup is left open for the next case or test.
    picker->close();
}

// Each case starts from default settings, uses one control, and expects the defaults with just
// that field changed; one undo must bring back the defaults and leave nothing more to undo, so the
// control recorded exactly one step. Drag positions are fractions of the slider's track: Padding's
// 1.0 end reads 0.2, the same scale on which the live-drag test below sees 0.5 give 0.1.
TEST(FineTuneTest, EachControlWritesOnlyItsOwnFieldAsOneUndoStep) {
    struct Case {
        const char* control;
        std::function<void(FineTune&)> use;
        std::function<void(ProjectSettings&)> expected;
    };
    const Case cases[] = {
        {"COLOUR chip", [](FineTune& b) { pick(b, BackgroundKind::solid); },
         [](ProjectSettings& s) { s.background = BackgroundKind::solid; }},
        {"DESKTOP chip", [](FineTune& b) { pick(b, BackgroundKind::wallpaper); },
         [](ProjectSettings& s) { s.background = BackgroundKind::wallpaper; }},
        {"gradient menu", [](FineTune& b) { choose(b.gradientMenu(), "Midnight"); },
         [](ProjectSettings& s) { s.gradientIndex = 7; }},
        {"Padding", [](FineTune& b) { test::dragSlider(*b.paddingSlider(), {0.5, 0.9, 1.0}); },
         [](ProjectSettings& s) { s.padding = 0.2; }},
        {"Corner radius", [](FineTune& b) { test::dragSlider(*b.cornerSlider(), {0.5, 0.0}); },
         [](ProjectSettings& s) { s.cornerRadius = 0.0; }},
        {"Shadow", [](FineTune& b) { test::dragSlider(*b.shadowSlider(), {0.2, 1.0}); },
         [](ProjectSettings& s) { s.shadow = 1.0; }},
    };
    // A fresh fixture for each case, so no case inherits an earlier case's edits or history.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        SectionFixture fixture;
        FineTune* box = placeFineTune(fixture);
        c.use(*box);
        // Comparing the whole settings catches a control that also writes some other field.
        EXPECT_EQ(fixture.model->settings(), test::settingsWith(c.expected));
        // An ASSERT here ends the whole test if the control recorded nothing, rather than undoing
        // nothing and failing later.
        ASSERT_TRUE(fixture.model->canUndo());
        fixture.model->undo();
        EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
        EXPECT_FALSE(fixture.model->canUndo());
    }
}

// The colour face's controls, each started from a solid backdrop except Blur, which starts from a
// desktop backdrop on a reel that has a desktop picture; the expectation is the start with just
// the one field changed, and one undo returns to the start with nothing left to undo.
TEST(FineTuneTest, TheColourFaceWritesOnlyTheColour) {
    const ProjectSettings solid = test::settingsWith([](ProjectSettings& s) { s.background = BackgroundKind::solid; });
    struct Case {
        const char* control;
        std::function<void(FineTune&)> use;
        std::function<void(ProjectSettings&)> expected;
    };
    const Case cases[] = {
        {"colour menu", [](FineTune& b) { choose(b.colourMenu(), "Tangerine"); },
         [](ProjectSettings& s) { s.solidHex = "#FF8A3D"; }},
        {"colour well to black", [](FineTune& b) { dragColour(*b.colourWell(), {400, 400}); },
         [](ProjectSettings& s) { s.solidHex = "#000000"; }},
        {"colour well to white", [](FineTune& b) { dragColour(*b.colourWell(), {-50, -50}); },
         [](ProjectSettings& s) { s.solidHex = "#FFFFFF"; }},
        {"Blur", [](FineTune& b) { test::dragSlider(*b.blurSlider(), {0.5, 0.25}); },
         [](ProjectSettings& s) { s.wallpaperBlur = 20.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ProjectSettings start = solid;
        // The Blur case is found by its control name, so renaming that row in the table would
        // start it from the solid backdrop.
        const bool blur = std::string(c.control) == "Blur";
        if (blur) start.background = BackgroundKind::wallpaper;
        // Blur works on a desktop picture: the reel has one.
        SectionFixture fixture(start, test::ReelContents{.wallpaper = blur});
        FineTune* box = placeFineTune(fixture);
        c.use(*box);
        ProjectSettings expected = start;
        c.expected(expected);
        EXPECT_EQ(fixture.model->settings(), expected);
        // Undo returns to `start`, not to ProjectSettings{}, since the fixture was built on
        // `start`.
        fixture.model->undo();
        EXPECT_EQ(fixture.model->settings(), start);
        EXPECT_FALSE(fixture.model->canUndo());
    }
}

// A drag on Padding through 0.5, 0.7 and 0.9 of the track must write each position into the model
// as it happens, yet record one undo step only at the release and make one save only after the
// clock moves on.
TEST(FineTuneTest, ASliderDragShowsLiveAndBecomesOneUndoStepAtTheRelease) {
    SectionFixture fixture;
    FineTune* box = placeFineTune(fixture);
    int writes = 0;
    // Counts each write the reel reports, whether or not it becomes an undo step.
    QObject::connect(&fixture.model->reel(), &ReelEdit::written, [&writes] { ++writes; });
    std::vector<double> seen;
    // The callback runs after each position, so each sample is the padding the model held at that
    // point of the drag.
    test::dragSlider(*box->paddingSlider(), {0.5, 0.7, 0.9}, [&] {
        seen.push_back(fixture.model->settings().padding);
        EXPECT_FALSE(fixture.model->canUndo()) << "a step recorded before the release";
    });
    // Every position reached the model as the hand moved.
    ASSERT_EQ(seen.size(), 3u);
    // Positions map onto padding at 0.2 per full track: 0.5 × 0.2 = 0.1, 0.7 × 0.2 = 0.14, 0.9 ×
    // 0.2 = 0.18, each within 0.002.
    EXPECT_NEAR(seen[0], 0.1, 0.002);
    EXPECT_NEAR(seen[1], 0.14, 0.002);
    EXPECT_NEAR(seen[2], 0.18, 0.002);
    // At least three, one per position; the release may add more.
    EXPECT_GE(writes, 3);
    // The whole drag undoes in one step straight back to the defaults.
    ASSERT_TRUE(fixture.model->canUndo());
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
    EXPECT_FALSE(fixture.model->canUndo());
    // Redo brings back the drag's last position, not an earlier one.
    fixture.model->redo();
    EXPECT_NEAR(fixture.model->settings().padding, 0.18, 0.002);
    // The drag's positions were written once, after the last of them.
    fixture.harness.clock.advance(1000);
    // A single save after the clock moves 1000 ms, holding the drag's final padding rather than
    // one save per position.
    ASSERT_EQ(fixture.harness.saves.size(), 1u);
    EXPECT_NEAR(fixture.harness.saves.front().settings.padding, 0.18, 0.002);
}

// A programmatic edit first records a step of its own; the shadow drag, pressed at 0.65 and moved
// through 0.2 to 0.4, must then add exactly one step, so two undos reach the defaults and two
// redos come back to shadow 0.4.
TEST(FineTuneTest, ADragIsOneStepAndADragBackToItsStartIsNone) {
    SectionFixture fixture;
    FineTune* box = placeFineTune(fixture);
    fixture.model->edit([](ProjectSettings& s) { s.cornerRadius = 30; });
    const ProjectSettings afterEdit = fixture.model->settings();
    test::dragSlider(*box->shadowSlider(), {0.65, 0.2, 0.4});
    EXPECT_NEAR(fixture.model->settings().shadow, 0.4, 0.005);
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), afterEdit);
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
    fixture.model->redo();
    fixture.model->redo();
    EXPECT_NEAR(fixture.model->settings().shadow, 0.4, 0.005);

    // Out and back to where it began: the history stays as it was.
    const ProjectSettings settled = fixture.model->settings();
    test::dragSlider(*box->shadowSlider(), {0.4, 0.9, 0.4});
    EXPECT_EQ(fixture.model->settings(), settled);
    // Had the out-and-back drag recorded a step, this undo would leave the settings at `settled`;
    // landing on `afterEdit` shows the top step is still the first shadow drag.
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), afterEdit);
}

// End then Home on the focused Corner radius slider make two separate steps: the first undo shows
// End took the radius to 60, and the second returns to the defaults.
TEST(FineTuneTest, EachKeyPressOnASliderIsOneStep) {
    SectionFixture fixture;
    FineTune* box = placeFineTune(fixture);
    box->cornerSlider()->setFocus();
    QTest::keyClick(box->cornerSlider(), Qt::Key_End);
    QTest::keyClick(box->cornerSlider(), Qt::Key_Home);
    EXPECT_EQ(fixture.model->settings().cornerRadius, 0.0);
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings().cornerRadius, 60.0);
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
}

// Starting on a gradient backdrop with index 7, each kind's face shows in turn with the values
// stored for it, and returning to gradient finds index 7 untouched, so switching kinds did not
// reset the gradient.
TEST(FineTuneTest, TheBackdropFaceFollowsTheKindAndKeepsEachEarlierChoice) {
    SectionFixture fixture(test::settingsWith([](ProjectSettings& s) { s.gradientIndex = 7; }));
    FineTune* box = placeFineTune(fixture);
    // Exactly one of the three faces is visible for a kind: the gradient list, the colour face or
    // the desktop face.
    const auto faceIs = [box](BackgroundKind kind) {
        EXPECT_EQ(box->gradientMenu()->isVisible(), kind == BackgroundKind::gradient);
        EXPECT_EQ(box->colourFace()->isVisible(), kind == BackgroundKind::solid);
        EXPECT_EQ(box->desktopFace()->isVisible(), kind == BackgroundKind::wallpaper);
    };
    faceIs(BackgroundKind::gradient);
    EXPECT_EQ(box->gradientMenu()->title(), "Midnight");
    pick(*box, BackgroundKind::solid);
    faceIs(BackgroundKind::solid);
    // With the default colour stored, the colour face titles its menu Charcoal and the well shows
    // that same colour.
    EXPECT_EQ(box->colourMenu()->title(), "Charcoal");
    EXPECT_EQ(box->colourWell()->colour(), QColor(0x16, 0x16, 0x1C));
    pick(*box, BackgroundKind::wallpaper);
    faceIs(BackgroundKind::wallpaper);
    EXPECT_EQ(box->blurSlider()->shownValue(), "40");
    pick(*box, BackgroundKind::gradient);
    faceIs(BackgroundKind::gradient);
    EXPECT_EQ(box->gradientMenu()->title(), "Midnight");
    EXPECT_EQ(fixture.model->settings().gradientIndex, 7);
}

// One fixture, rewritten for each row, checks how the stored gradient index and colour text become
// titles and swatches: a hex matching a table colour in any letter case takes that colour's name,
// another valid hex is shown upper-cased, text that is no colour is shown upper-cased over a black
// swatch, 99 shows the same title as 13, and -4 the same as the default.
TEST(FineTuneTest, MenusAreTitledFromTheStoredChoice) {
    struct Case {
        std::function<void(ProjectSettings&)> settings;
        const char* gradientTitle;
        const char* colourTitle;
        QColor swatch;
    };
    const Case cases[] = {
        {[](ProjectSettings&) {}, "Aurora", "Charcoal", QColor(0x16, 0x16, 0x1C)},
        {[](ProjectSettings& s) { s.solidHex = "#16161c"; }, "Aurora", "Charcoal", QColor(0x16, 0x16, 0x1C)},
        {[](ProjectSettings& s) { s.solidHex = "#abcdef"; }, "Aurora", "#ABCDEF", QColor(0xAB, 0xCD, 0xEF)},
        {[](ProjectSettings& s) { s.solidHex = "plum"; }, "Aurora", "PLUM", QColor(Qt::black)},
        {[](ProjectSettings& s) { s.gradientIndex = 13; }, "Aurora Night", "Charcoal", QColor(0x16, 0x16, 0x1C)},
        {[](ProjectSettings& s) { s.gradientIndex = 99; }, "Aurora Night", "Charcoal", QColor(0x16, 0x16, 0x1C)},
        {[](ProjectSettings& s) { s.gradientIndex = -4; }, "Aurora", "Charcoal", QColor(0x16, 0x16, 0x1C)},
    };
    SectionFixture fixture;
    FineTune* box = placeFineTune(fixture);
    for (const Case& c : cases) {
        const ProjectSettings settings = test::settingsWith(c.settings);
        // writeSettings puts each row straight into the model, so the box must retitle from that
        // change alone, with no click on it.
        test::writeSettings(*fixture.model, settings);
        EXPECT_EQ(box->gradientMenu()->title(), c.gradientTitle) << settings.gradientIndex;
        EXPECT_EQ(box->colourMenu()->title(), c.colourTitle) << settings.solidHex;
        EXPECT_EQ(box->colourMenu()->swatchFrom(), c.swatch) << settings.solidHex;
        EXPECT_EQ(box->colourWell()->colour(), c.swatch) << settings.solidHex;
        // Titling never rewrites what is stored.
        EXPECT_EQ(fixture.model->settings(), settings);
    }
}

// A colour reached in the well that equals a table colour, white here, is stored as its hex and
// titles the list by name, while the well's tooltip keeps its generic text.
TEST(FineTuneTest, AWellColourThatIsATableColourIsTitledByName) {
    SectionFixture fixture(test::settingsWith([](ProjectSettings& s) { s.background = BackgroundKind::solid; }));
    FineTune* box = placeFineTune(fixture);
    dragColour(*box->colourWell(), {-50, -50});
    EXPECT_EQ(fixture.model->settings().solidHex, hexString(Qt::white).toStdString());
    EXPECT_EQ(box->colourMenu()->title(), "White");
    EXPECT_EQ(box->colourWell()->toolTip(), "Any colour");
}

// Each row writes three values and reads the text the sliders show. Padding shows padding × 500
// cut toward zero: 0.075 gives 37.5, shown as 37, and 0.001 gives 0.5, shown as 0. Shadow shows a
// percentage: 0.29 × 100 comes out just under 29 in double arithmetic and is shown as 28%.
TEST(FineTuneTest, SlidersShowTheirValuesCutTowardZero) {
    struct Case {
        double padding;
        double cornerRadius;
        double shadow;
        const char* paddingShown;
        const char* cornerShown;
        const char* shadowShown;
    };
    const Case cases[] = {
        {0.075, 20, 0.65, "37", "20", "65%"}, {0.001, 19.6, 0.29, "0", "20", "28%"},
        {0.2, 0, 1.0, "100", "0", "100%"},    {0.5, 75, 0.0, "250", "75", "0%"},
    };
    SectionFixture fixture;
    FineTune* box = placeFineTune(fixture);
    for (const Case& c : cases) {
        test::writeSettings(*fixture.model, test::settingsWith([&](ProjectSettings& s) {
            s.padding = c.padding;
            s.cornerRadius = c.cornerRadius;
            s.shadow = c.shadow;
        }));
        EXPECT_EQ(box->paddingSlider()->shownValue(), c.paddingShown) << c.padding;
        EXPECT_EQ(box->cornerSlider()->shownValue(), c.cornerShown) << c.cornerRadius;
        EXPECT_EQ(box->shadowSlider()->shownValue(), c.shadowShown) << c.shadow;
    }
    // Far past any integer: still digits, nothing breaks.
    test::writeSettings(*fixture.model, test::settingsWith([](ProjectSettings& s) { s.shadow = 1e300; }));
    // 1e300 as a percentage is about 1e302, some 303 digits, so the text must run past 300
    // characters, start with 1 and end with %.
    const QString huge = box->shadowSlider()->shownValue();
    EXPECT_TRUE(huge.startsWith(QLatin1Char('1')) && huge.endsWith(QLatin1Char('%')) && huge.size() > 300)
        << huge.toStdString();
}

// The fine-tune box's popups (the two lists and the colour picker) open on the screen and clear
// of their control, with the control near any edge of the screen.
TEST(FineTuneTest, ItsPopupsOpenOnTheScreenClearOfTheirControl) {
    struct Control {
        const char* name;
        BackgroundKind backdrop;
        std::function<QWidget*(FineTune&)> control;
        std::function<QWidget*(FineTune&)> popup;
        std::function<void(QWidget*)> close;
    };
    // Both lists open as a menu that test::openMenu finds and are closed with the shared dismiss;
    // the colour picker is the well's own popup and is closed directly.
    const auto closeMenu = [](QWidget*) { test::dismissOpenMenu(); };
    const Control controls[] = {
        {"gradient list", BackgroundKind::gradient, [](FineTune& b) -> QWidget* { return b.gradientMenu(); },
         [](FineTune&) -> QWidget* { return test::openMenu(); }, closeMenu},
        {"colour list", BackgroundKind::solid, [](FineTune& b) -> QWidget* { return b.colourMenu(); },
         [](FineTune&) -> QWidget* { return test::openMenu(); }, closeMenu},
        {"colour picker", BackgroundKind::solid, [](FineTune& b) -> QWidget* { return b.colourWell(); },
         [](FineTune& b) -> QWidget* { return b.colourWell()->picker(); }, [](QWidget* popup) { popup->close(); }},
    };
    // Where the control's top-left corner is taken on the screen, as fractions of the room.
    const struct {
        const char* where;
        QPointF at;
    } places[] = {{"top left", {0, 0}}, {"bottom left", {0, 1}}, {"bottom right", {1, 1}}, {"top right", {1, 0}}};
    // availableGeometry leaves out the room the system's own bars take, so the popups must fit in
    // the part windows may use.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Control& c : controls) {
        SectionFixture fixture(test::settingsWith([&](ProjectSettings& s) { s.background = c.backdrop; }));
        FineTune* box = placeFineTune(fixture);
        QWidget* control = c.control(*box);
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(c.name) + " at the " + place.where);
            QWidget* window = fixture.stage.window();
            // The fraction scales the room left after the control's size, so 1 puts the control's
            // far edge on the screen's far edge: on a 1920-wide screen with a 200-wide control, x
            // = 1 gives a left of 1720.
            const QPoint wanted(screen.left() + int(place.at.x() * (screen.width() - control->width())),
                                screen.top() + int(place.at.y() * (screen.height() - control->height())));
            // Shifts the whole window by the gap between the control's current global position and
            // the wanted one, carrying the control with it.
            window->move(window->pos() + wanted - control->mapToGlobal(QPoint(0, 0)));
            // Lets the move take effect before the control's global position is read again.
            QApplication::processEvents();
            const QRect controlRect(control->mapToGlobal(QPoint(0, 0)), control->size());
            // The window's frame may keep it a pixel or two off the very edge.
            ASSERT_LE((controlRect.topLeft() - wanted).manhattanLength(), 8)
                << controlRect.x() << "," << controlRect.y();
            // The click opens the control's popup; c.popup then finds it, as the open menu or as
            // the well's picker.
            QTest::mouseClick(control, Qt::LeftButton);
            QWidget* popup = c.popup(*box);
            ASSERT_NE(popup, nullptr);
            ASSERT_TRUE(popup->isVisible());
            const QRect popupRect = popup->geometry();
            // The popup must lie wholly inside the available screen and, next line, must not cover
            // its control.
            EXPECT_TRUE(screen.contains(popupRect)) << popupRect.x() << "," << popupRect.y() << " on a screen of "
                                                    << screen.width() << "×" << screen.height();
            EXPECT_FALSE(popupRect.intersects(controlRect)) << "over its control";
            // Each popup is closed before the window moves to the next corner.
            c.close(popup);
        }
    }
}

// The two lists mark the current choice and show what each choice looks like: a check beside
// the stored gradient (or colour), none beside the others, and each item's swatch drawn in its
// own colours. A colour of the well that is no table colour checks nothing.
TEST(FineTuneTest, ItsListsCheckTheCurrentChoiceAndShowSwatches) {
    // The gradient cases expect each item's swatch to run between its preset's two colours. In the
    // colour cases, #ff8a3d in lower case still checks item 7, the entry the colour-menu case
    // above stores as #FF8A3D when Tangerine is chosen, while #123456 checks nothing.
    const auto& gradients = Presets::gradients();
    const struct {
        const char* what;
        BackgroundKind backdrop;
        std::function<void(ProjectSettings&)> settings;
        std::function<FineTuneMenu*(FineTune&)> menu;
        int checked;  // -1: none
        std::function<std::pair<QColor, QColor>(int)> swatch;
    } cases[] = {
        {"gradient list, the first", BackgroundKind::gradient, [](ProjectSettings&) {},
         [](FineTune& b) { return b.gradientMenu(); }, 0,
         [&](int i) { return std::pair{ciColor(gradients[std::size_t(i)].a), ciColor(gradients[std::size_t(i)].b)}; }},
        {"gradient list, a later one", BackgroundKind::gradient, [](ProjectSettings& s) { s.gradientIndex = 5; },
         [](FineTune& b) { return b.gradientMenu(); }, 5,
         [&](int i) { return std::pair{ciColor(gradients[std::size_t(i)].a), ciColor(gradients[std::size_t(i)].b)}; }},
        {"colour list, a table colour", BackgroundKind::solid, [](ProjectSettings& s) { s.solidHex = "#ff8a3d"; },
         [](FineTune& b) { return b.colourMenu(); }, 7,
         [](int i) {
             // A colour item's swatch is one colour, so both ends are expected to be the same.
             const QColor c = ciColor(FineTune::colours()[std::size_t(i)].hex);
             return std::pair{c, c};
         }},
        {"colour list, another colour", BackgroundKind::solid, [](ProjectSettings& s) { s.solidHex = "#123456"; },
         [](FineTune& b) { return b.colourMenu(); }, -1,
         [](int i) {
             const QColor c = ciColor(FineTune::colours()[std::size_t(i)].hex);
             return std::pair{c, c};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SectionFixture fixture(test::settingsWith([&](ProjectSettings& s) {
            s.background = c.backdrop;
            c.settings(s);
        }));
        FineTune* box = placeFineTune(fixture);
        QTest::mouseClick(c.menu(*box), Qt::LeftButton);
        QMenu* menu = test::openMenu();
        ASSERT_NE(menu, nullptr);
        fixture.stage.advance(300);
        const QImage picture = menu->grab().toImage();
        // Only the later-gradient case, index 5, is saved as a picture.
        if (c.checked == 5) picture.save(QStringLiteral(LUMIVID_SHOTS_DIR "/fine-tune-gradient-menu.png"));
        const QList<QAction*> items = menu->actions();
        ASSERT_FALSE(items.isEmpty());
        for (int i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i]->text().toStdString());
            // Only the item at `checked` carries a check; with -1 no item does.
            EXPECT_EQ(items[i]->isChecked(), i == c.checked);
            // The swatch as drawn: near its two ends, the item's own colours.
            const QRect item = menu->actionGeometry(items[i]);
            const auto [from, to] = c.swatch(i);
            bool fromShown = false;
            bool toShown = false;
            // Scans the leftmost 60 pixels of the item for a pixel within 48 of each end colour;
            // the two ends may be found in different pixels.
            for (int x = item.left(); x < item.left() + 60; ++x) {
                for (int y = item.top(); y <= item.bottom(); ++y) {
                    const QColor p = picture.pixelColor(x, y);
                    // Drawn small with rounded corners, the ends come a little toward each other.
                    fromShown = fromShown || test::colorDistance(p, from) <= 48;
                    toShown = toShown || test::colorDistance(p, to) <= 48;
                }
            }
            EXPECT_TRUE(fromShown && toShown) << "a swatch of " << from.name().toStdString() << " to "
                                              << to.name().toStdString();
        }
        // The menu is dismissed so the next case's click opens a fresh one.
        test::dismissOpenMenu();
    }
}

// A 304 × 460 stage on a solid backdrop: the picker gets 500 ms of the stage's clock before its
// picture is saved, and is closed before the colour list opens, so each picture shows one popup.
TEST(FineTuneTest, Pictures) {
    SectionFixture fixture(test::settingsWith([](ProjectSettings& s) { s.background = BackgroundKind::solid; }), {},
                           {304, 460});
    FineTune* box = placeFineTune(fixture);
    QTest::mouseClick(box->colourWell(), Qt::LeftButton);
    ASSERT_NE(box->colourWell()->picker(), nullptr);
    fixture.stage.advance(500);
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    EXPECT_TRUE(box->colourWell()->picker()->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/fine-tune-colour-picker.png")));
    box->colourWell()->picker()->close();
    QTest::mouseClick(box->colourMenu(), Qt::LeftButton);
    ASSERT_NE(test::openMenu(), nullptr);
    EXPECT_TRUE(test::openMenu()->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/fine-tune-colour-menu.png")));
    test::dismissOpenMenu();
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// The desktop backdrop's note says what the backdrop shows: the desktop picture when the editor
// found one, else that none could be found and which gradient stands in for it. The note stands
// whole in the box above the Blur slider, its words drawn. Without a picture there is nothing to
// blur: the slider is off and a drag on it changes nothing.
TEST(FineTuneTest, TheDesktopNoteSaysWhatTheBackdropShows) {
    const struct {
        const char* what;
        bool picture;
        const char* note;
        const char* shot;
    } cases[] = {
        {"a desktop picture", true, "Your current desktop picture, softly blurred.", "fine-tune-desktop-picture.png"},
        {"no desktop picture", false, "No desktop picture could be found, so the Midnight gradient stands in.",
         "fine-tune-desktop-none.png"},
    };
    // Both cases use a desktop backdrop with gradient index 7, the gradient the no-picture note
    // names as Midnight.
    const ProjectSettings desktop = test::settingsWith([](ProjectSettings& s) {
        s.background = BackgroundKind::wallpaper;
        s.gradientIndex = 7;
    });
    std::vector<QImage> notes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::SectionFixture fixture(desktop, test::ReelContents{.wallpaper = c.picture});
        FineTune* box = placeFineTune(fixture);
        // Both checks after this read what the model has loaded, so loading must be done first.
        ASSERT_TRUE(fixture.model->eventsLoaded());
        EXPECT_EQ(fixture.model->wallpaper().has_value(), c.picture);
        QLabel* note = box->desktopNote();
        EXPECT_EQ(note->text(), c.note);
        ASSERT_TRUE(note->isVisible());
        // The note's rectangle in the box's coordinates must lie inside the box and end no lower
        // than the Blur slider's top.
        const QRect shown(note->mapTo(box, QPoint(0, 0)), note->size());
        EXPECT_TRUE(box->rect().contains(shown));
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "every line of it";
        EXPECT_LE(shown.bottom(), box->blurSlider()->mapTo(box, QPoint(0, 0)).y());
        EXPECT_EQ(box->blurSlider()->isEnabled(), c.picture);
        const double blur = fixture.model->settings().wallpaperBlur;
        // A drag from 0.9 down to 0.1 of the track changes the blur only when there is a picture;
        // with the slider disabled it must leave the value alone.
        test::dragSlider(*box->blurSlider(), {0.9, 0.1});
        EXPECT_EQ(fixture.model->settings().wallpaperBlur != blur, c.picture) << "a drag on the slider";
        // Puts the blur back without an undo step, so the saved picture shows the slider where it
        // began.
        fixture.model->reel().writeWithoutStep([blur](ProjectSettings& s) { s.wallpaperBlur = blur; });
        // Its words in the picture: pixels of the text's colour over the box's plate.
        const QImage picture = note->grab().toImage();
        // The top-left pixel is taken as the plate, so the note's text must not reach that corner.
        const QColor plate = picture.pixelColor(0, 0);
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Counts pixels differing from the plate by more than 40; more than 100 of them
                // means words were drawn, not just an empty plate.
                ink += test::colorDistance(picture.pixelColor(x, y), plate) > 40 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 100);
        notes.push_back(picture);
        fixture.saveShot(c.shot);
    }
    // The two notes differ in text, so their pictures must differ too.
    EXPECT_NE(notes[0], notes[1]);
}

}  // namespace
}  // namespace lumivid
