#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <functional>
#include <optional>

#include "app/settings/about_tab.h"
#include "app/settings/form_section.h"
#include "app/settings/general_tab.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_view.h"
#include "app/settings/storage_tab.h"
#include "app/settings/updates_tab.h"
#include "app/theme/app_style.h"
#include "app/theme/failure_note.h"
#include "app/theme/fonts.h"
#include "app/theme/typo.h"
#include "app/theme/dark_switch_style.h"
#include "app/theme/menu_look.h"
#include "app/theme/switch_button.h"
#include "app/theme/tip_placement.h"
#include "pivora/update_status.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "settings/desktop_palettes.h"
#include "settings/fake_settings_context.h"
#include "focus_walk.h"
#include "shell_support.h"
#include "support/temp_dir.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::FakeSettingsContext;
using test::IsolatedSettings;

// An updater of the test's own: its preference lands in a file of the test, and it names no
// feed unless given one (never asked: no check starts here), so a check the user asks for fails
// at once with its message.
class TestUpdater {
public:
    explicit TestUpdater(const QString& feed = {}) {
        pivora::UpdaterSetup setup;
        setup.appInfo.name = QStringLiteral("Lumivid");
        setup.appInfo.version = QStringLiteral("2.3");
        setup.appInfo.updateFeed = feed;
        setup.settings = std::make_shared<QSettings>(QString::fromStdString((folder_.path() / "kit.ini").string()),
                                                     QSettings::IniFormat);
        updater = std::make_unique<pivora::Updater>(std::move(setup));
    }
    ~TestUpdater() {
        // The update window a check opened goes before the updater it shows (the kit keeps a
        // closed one hidden, for its next showing).
        delete pivora::WindowHost::window(QStringLiteral("update"));
    }
    TestUpdater(const TestUpdater&) = delete;
    TestUpdater& operator=(const TestUpdater&) = delete;

    std::unique_ptr<pivora::Updater> updater;

private:
    test::TempDir folder_;
};

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { context.shownUpdater = updates.updater.get(); }

    std::unique_ptr<SettingsView> open() {
        auto view = std::make_unique<SettingsView>(context, context.store);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // Shows `page` and lets the layouts settle.
    static void showTab(SettingsView& view, QWidget* page) {
        view.tabs()->setCurrentWidget(page);
        QApplication::processEvents();
    }

    IsolatedSettings settings;
    TestUpdater updates;
    FakeSettingsContext context;
};

TEST_F(SettingsWindowTest, EscClosesTheWindowWhereverTheKeyboardIs) {
    const struct {
        const char* where;
        std::function<QWidget*(SettingsView&)> target;
    } cases[] = {
        {"the window", [](SettingsView& view) { return static_cast<QWidget*>(&view); }},
        {"the frame rate picker",
         [](SettingsView& view) { return static_cast<QWidget*>(view.general()->frameRate()); }},
        {"the zoom slider", [](SettingsView& view) { return static_cast<QWidget*>(view.general()->zoom()); }},
        {"a switch", [](SettingsView& view) { return static_cast<QWidget*>(view.general()->hevc()); }},
        {"Check Now", [](SettingsView& view) { return static_cast<QWidget*>(view.updatesTab()->checkNowButton()); }},
    };
    for (const auto& c : cases) {
        auto view = open();
        QWidget* target = c.target(*view);
        showTab(*view, view->tabs()->widget(view->tabs()->indexOf(view->updates())));
        if (target != view.get() && !target->isVisible()) showTab(*view, view->general());
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible()) << c.where;
    }
}

TEST_F(SettingsWindowTest, OpensCentredOnTheMainWindowAndInsideTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        std::optional<QRect> mainWindow;  // none: no main window on screen
        QPoint expectedCentre;            // of the Settings window
    } cases[] = {
        {"in the middle", QRect(100, 40, 680, 540), QRect(100, 40, 680, 540).center()},
        {"off centre", QRect(230, 110, 560, 480), QRect(230, 110, 560, 480).center()},
        {"in the top-left corner", QRect(0, 0, 320, 240),
         QPoint(SettingsView::fixedWidth / 2, SettingsView::fixedHeight / 2)},
        {"none", std::nullopt, screen.center()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        if (c.mainWindow) {
            main.setGeometry(*c.mainWindow);
            main.show();
            QApplication::processEvents();
        }
        SettingsView view(context, context.store);
        view.showCentredOn(c.mainWindow ? &main : nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(view.isVisible());
        EXPECT_NEAR(view.geometry().center().x(), c.expectedCentre.x(), 1);
        EXPECT_NEAR(view.geometry().center().y(), c.expectedCentre.y(), 1);
        EXPECT_TRUE(screen.contains(view.geometry())) << "kept on the screen";

        // Brought up again while open: it stays where the user put it.
        view.move(view.pos() + QPoint(7, 5));
        const QPoint moved = view.pos();
        view.showCentredOn(c.mainWindow ? &main : nullptr);
        EXPECT_EQ(view.pos(), moved);
    }
}

// Every row of every form: its text starts at one leading edge and its control ends at one
// trailing edge, the same in all three form tabs, and the control sits in the row's middle.
TEST_F(SettingsWindowTest, RowsOfEveryFormTabLineUp) {
    auto view = open();
    std::optional<int> leading;
    std::optional<int> trailing;
    for (QWidget* page :
         {static_cast<QWidget*>(view->general()), static_cast<QWidget*>(view->storage()), view->updates()}) {
        showTab(*view, page);
        const auto sections = page->findChildren<FormSection*>();
        ASSERT_FALSE(sections.isEmpty()) << page->objectName().toStdString();
        for (const FormSection* section : sections) {
            for (QWidget* row : section->rows()) {
                SCOPED_TRACE(row->objectName().toStdString());
                auto* layout = qobject_cast<QHBoxLayout*>(row->layout());
                ASSERT_NE(layout, nullptr);
                ASSERT_EQ(layout->count(), 2);
                const QWidget* text = layout->itemAt(0)->widget();
                const QWidget* control = layout->itemAt(1)->widget();
                const int left = text->mapTo(view.get(), QPoint(0, 0)).x();
                const int right = control->mapTo(view.get(), QPoint(control->width(), 0)).x();
                if (!leading) leading = left;
                if (!trailing) trailing = right;
                EXPECT_EQ(left, *leading);
                EXPECT_EQ(right, *trailing);
                EXPECT_NEAR(control->geometry().center().y(), row->rect().center().y(), 1);
                EXPECT_GE(text->width(), 60) << "the text has room";
            }
        }
    }
}

// A switch row flips once for a click anywhere on it: the switch, its title, its description or
// the space between; each flip writes the key once.
TEST_F(SettingsWindowTest, SwitchRowsFlipOnceFromAnywhereOnTheRow) {
    auto view = open();
    SwitchButton* hevc = view->general()->hevc();
    QWidget* row = hevc->parentWidget();
    const auto labels = row->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    const auto centreIn = [row](const QWidget* widget) { return widget->mapTo(row, widget->rect().center()); };
    const struct {
        const char* where;
        QWidget* target;
        QPoint point;
    } cases[] = {
        {"the switch", hevc, hevc->rect().center()},
        {"the title", row, centreIn(labels[0])},
        {"the description", row, centreIn(labels[1])},
        {"the space between", row, QPoint(hevc->x() - 6, row->height() / 2)},
    };
    bool expected = context.store.value(SettingsStore::useHEVC);
    for (const auto& c : cases) {
        QSignalSpy writes(&context.store, &SettingsStore::changed);
        QTest::mouseClick(c.target, Qt::LeftButton, {}, c.point);
        expected = !expected;
        EXPECT_EQ(hevc->isChecked(), expected) << c.where;
        EXPECT_EQ(context.store.value(SettingsStore::useHEVC), expected) << c.where;
        EXPECT_EQ(writes.count(), 1) << c.where;
        EXPECT_EQ(hevc->accessibleDescription(), expected ? "On" : "Off") << c.where;
    }
}

// The tab follows and drives the updater of a build that can check for updates; a build that
// cannot (no feed address) shows automatic updates off, its switch unavailable, and says why,
// whatever the stored preference.
TEST_F(SettingsWindowTest, UpdatesTabFollowsAndDrivesTheUpdater) {
    const struct {
        const char* build;
        QString feed;
        bool canCheck;
        const char* caption;
        const char* shot;
    } cases[] = {
        {"with a feed", "https://updates.lumivid.invalid/feed.json", true,
         "New versions download in the background and install when you quit Lumivid.", "settings-updates-feed"},
        {"without a feed", QString(), false, "This build of Lumivid can’t check for updates.",
         "settings-updates-no-feed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        TestUpdater built(c.feed);
        pivora::Updater& updater = *built.updater;
        context.shownUpdater = &updater;
        auto view = open();
        UpdatesTab* tab = view->updatesTab();
        ASSERT_NE(tab, nullptr);
        showTab(*view, tab);
        EXPECT_EQ(tab->version()->text(), "2.3");
        EXPECT_TRUE(updater.automaticallyDownloads()) << "stored on";
        EXPECT_EQ(tab->automatic()->isChecked(), c.canCheck);
        EXPECT_EQ(tab->automatic()->isEnabled(), c.canCheck);
        QStringList texts;
        for (const QLabel* label : tab->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.caption))) << texts.join(u'|').toStdString();
        EXPECT_EQ(tab->status()->text(), "") << "no check in this run";
        test::saveShot(view.get(), c.shot);
        // The knob where the switch shows it: white at the on end, or dimmed (the switch cannot be
        // used) at the off end, still told apart from the capsule's other end.
        const QImage picture = view->grab().toImage();
        const QRectF track = tab->automatic()->trackRect();
        const auto knobAt = [&](qreal position) {
            const QPointF centre = DarkSwitchStyle::knobRect(track, position).center();
            return picture.pixelColor(tab->automatic()->mapTo(view.get(), centre.toPoint())).lightness();
        };
        if (c.canCheck) {
            EXPECT_GT(knobAt(1.0), 240) << "on";
        } else {
            EXPECT_LT(knobAt(0.0), 240) << "dimmed";
            EXPECT_GT(std::abs(knobAt(0.0) - knobAt(1.0)), 8) << "a knob at the off end";
        }

        QTest::mouseClick(tab->automatic(), Qt::LeftButton);
        EXPECT_EQ(updater.automaticallyDownloads(), !c.canCheck) << "flipped only where it can check";
        updater.setAutomaticallyDownloads(true);
        EXPECT_EQ(tab->automatic()->isChecked(), c.canCheck) << "a change made elsewhere shows where it can";
        // Check Now only where there is something to check against; without a feed the caption
        // above says why, and a press starts no check that could only fail.
        EXPECT_EQ(tab->checkNowButton()->isEnabled(), c.canCheck);
        if (!c.canCheck) {
            QTest::mouseClick(tab->checkNowButton(), Qt::LeftButton);
            EXPECT_NE(updater.phase().kind, pivora::Updater::Phase::Kind::failed);
            EXPECT_EQ(tab->status()->text(), pivora::updateStatusText(updater, QDateTime::currentDateTime()));
        }
    }
    context.shownUpdater = updates.updater.get();
}

// The window follows the desktop's look while it is open: secondary text, the form's plate and
// the switches stay readable on the new background.
TEST_F(SettingsWindowTest, FollowsTheDesktopLookWhileOpen) {
    auto view = open();
    const auto contrast = [](const QColor& a, const QColor& b) { return std::abs(a.lightnessF() - b.lightnessF()); };
    for (const auto& [look, palette] :
         {std::pair{"dark", test::darkDesktopPalette()}, std::pair{"light", test::lightDesktopPalette()}}) {
        SCOPED_TRACE(look);
        view->setPalette(palette);
        QApplication::processEvents();
        const QColor window = view->palette().color(QPalette::Window);
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (label->foregroundRole() != FormSection::secondaryRole) continue;
            QColor shown = label->palette().color(label->foregroundRole());
            // What the eye sees: the colour over the window.
            shown = QColor::fromRgbF(shown.redF() * shown.alphaF() + window.redF() * (1 - shown.alphaF()),
                                     shown.greenF() * shown.alphaF() + window.greenF() * (1 - shown.alphaF()),
                                     shown.blueF() * shown.alphaF() + window.blueF() * (1 - shown.alphaF()));
            EXPECT_GT(contrast(shown, window), 0.25) << label->text().toStdString();
        }
        // A switch that is off still shows its track against the form's plate beside it.
        SwitchButton* off = view->general()->hevc();
        ASSERT_FALSE(off->isChecked());
        const QImage picture = view->grab().toImage();
        const QPoint track = off->mapTo(view.get(), QPoint(off->width() - 5, off->height() / 2));
        const QPoint plate = off->mapTo(view.get(), QPoint(-4, off->height() / 2));
        EXPECT_GT(contrast(picture.pixelColor(track), picture.pixelColor(plate)), 0.03);
    }
}

// Buttons have the application's side padding and height, never cramped around their text.
TEST_F(SettingsWindowTest, ButtonsAreNotCrampedAroundTheirText) {
    auto view = open();
    for (QWidget* page :
         {static_cast<QWidget*>(view->storage()), static_cast<QWidget*>(view->about()), view->updates()}) {
        showTab(*view, page);
        for (const QPushButton* button : page->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->text().toStdString());
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GE(button->width(), text + 2 * 14);
            EXPECT_EQ(button->height(), 30);
        }
    }
}

// A popup as the user sees it: its picture, and for each of its rows where the text lies and a
// point of the plate behind it.
struct PopupPicture {
    struct Row {
        const char* what;
        QRect text;
        QPoint plate;
    };
    QImage image;
    std::vector<Row> rows;
};

// A row's plate is sampled near its trailing end, inside the highlight's rounded plate.
QPoint plateOf(const QRect& row) { return {row.right() - AppStyle::menuPlateInset - 3, row.center().y()}; }

PopupPicture pictureOfList(QComboBox* combo) {
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    QWidget* popup = list->window();
    PopupPicture shown{popup->grab().toImage(), {}};
    const auto row = [&](const char* what, int index) {
        const QRect item =
            list->visualRect(combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex()));
        const QRect inPopup(list->viewport()->mapTo(popup, item.topLeft()), item.size());
        // The title only: the check mark beside it is light on either plate.
        return PopupPicture::Row{what, inPopup.adjusted(AppStyle::menuSidePadding + MenuLook::checkColumn, 0, 0, 0),
                                 plateOf(inPopup)};
    };
    const int chosen = combo->currentIndex();
    shown.rows = {row("the chosen item, highlighted", chosen), row("an item at rest", chosen == 0 ? 1 : 0)};
    combo->hidePopup();
    return shown;
}

PopupPicture pictureOfMenu(QWidget* window) {
    QMenu menu(window);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* all = menu.addAction(QStringLiteral("Select All"));
    menu.popup(window->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    menu.setActiveAction(copy);
    PopupPicture shown{menu.grab().toImage(), {}};
    for (const auto& [what, action] :
         {std::pair{"the item under the pointer", copy}, std::pair{"an item at rest", all}}) {
        const QRect item = menu.actionGeometry(action);
        shown.rows.push_back({what, item.adjusted(AppStyle::menuSidePadding, 0, 0, 0), plateOf(item)});
    }
    menu.close();
    return shown;
}

PopupPicture pictureOfTip(QWidget* window) {
    QToolTip::showText(window->mapToGlobal(QPoint(80, 80)), QStringLiteral("Frames each second of a recording"),
                       window);
    QApplication::processEvents();
    QLabel* tip = TipPlacement::shownTip();
    if (tip == nullptr) return {};
    PopupPicture shown{tip->grab().toImage(), {{"its text", tip->contentsRect(), QPoint(tip->width() / 2, 2)}}};
    QToolTip::hideText();
    return shown;
}

// Every popup of the window shows its text, on a light and on a dark desktop: the open lists of
// the drop-down lists (their highlighted row too), a menu and a tooltip. Pictures of each land
// in the shots folder.
TEST_F(SettingsWindowTest, PopupsShowTheirTextInEitherLook) {
    const struct {
        const char* what;
        std::function<PopupPicture(SettingsView&)> open;
        bool windowsLook;  // light in a light window; else dark, as menus and tooltips are everywhere
    } popups[] = {
        {"frame-rate-list", [](SettingsView& view) { return pictureOfList(view.general()->frameRate()); }, true},
        {"canvas-list", [](SettingsView& view) { return pictureOfList(view.general()->canvas()); }, true},
        {"menu", [](SettingsView& view) { return pictureOfMenu(&view); }, false},
        {"tooltip", [](SettingsView& view) { return pictureOfTip(&view); }, false},
    };
    for (const auto& [look, palette] :
         {std::pair{"light", test::lightDesktopPalette()}, std::pair{"dark", test::darkDesktopPalette()}}) {
        SettingsView view(context, context.store);
        view.setPalette(palette);
        view.show();
        QApplication::processEvents();
        for (const auto& popup : popups) {
            SCOPED_TRACE(std::string(look) + " window, " + popup.what);
            const PopupPicture shown = popup.open(view);
            ASSERT_FALSE(shown.image.isNull());
            shown.image.save(QStringLiteral(LUMIVID_SHOTS_DIR "/settings-popup-%1-%2.png")
                                 .arg(QLatin1String(look), QLatin1String(popup.what)));
            // The item at rest lies on the popup's own panel.
            const QColor panel = shown.image.pixelColor(shown.rows.back().plate);
            const bool lightPanel = panel.lightness() > 160;
            EXPECT_EQ(lightPanel, popup.windowsLook && std::string(look) == "light")
                << "a panel of lightness " << panel.lightness();
            for (const auto& row : shown.rows) {
                const QColor plate = shown.image.pixelColor(row.plate);
                int readable = 0;
                for (int y = row.text.top(); y <= row.text.bottom(); ++y)
                    for (int x = row.text.left(); x <= row.text.right(); ++x)
                        if (test::contrastRatio(shown.image.pixelColor(x, y), plate) >= 4.5) ++readable;
                EXPECT_GE(readable, 12) << row.what << ": text that reads on its plate " << plate.name().toStdString();
            }
        }
    }
}

// How many rows of `picture` within `area` hold text: pixels that stand out from the area's
// ground (its top-right corner) as text does.
int inkRows(const QImage& picture, const QRect& area) {
    const QColor ground = picture.pixelColor(area.topRight());
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = test::contrastRatio(picture.pixelColor(x, y), ground) >= 1.5;
        rows += ink ? 1 : 0;
    }
    return rows;
}

// The rows of text `label` draws at its size as laid out, and at a size with room to spare:
// the same where nothing is cut off.
std::pair<int, int> inkRowsShownAndWhole(QLabel& label) {
    const QSize laidOut = label.size();
    QImage picture = label.grab().toImage();
    const int shown = inkRows(picture, picture.rect());
    label.resize(laidOut.width(), laidOut.height() + 24);
    picture = label.grab().toImage();
    const int whole = inkRows(picture, picture.rect());
    label.resize(laidOut);
    return {shown, whole};
}

// With a desktop whose text is larger than the interface's, every row of every form grows with
// its text: each title and description lies whole inside its row (none cut, none over another),
// the rows stack without overlapping, and the window grows to hold its fullest tab, or the tab
// scrolls. Pictures of each tab at each size land in the shots folder.
TEST_F(SettingsWindowTest, RowsGrowWithALargerDesktopFontAndTheWindowFitsThem) {
    const struct {
        const char* what;
        qreal size;  // the text's size, in the interface's pixels
    } sizes[] = {{"default", Fonts::size(Typo::body())}, {"larger", 17.0}, {"largest", 22.0}};
    for (const auto& [look, palette] :
         {std::pair{"light", test::lightDesktopPalette()}, std::pair{"dark", test::darkDesktopPalette()}}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(look) + ", " + size.what + " text");
            SettingsView view(context, context.store);
            view.setPalette(palette);
            view.setFont(SettingsView::fontFor(Fonts::font(FontDesign::text, size.size)));
            view.show();
            QApplication::processEvents();
            EXPECT_GE(view.width(), SettingsView::fixedWidth);
            EXPECT_GE(view.height(), SettingsView::fixedHeight);
            if (size.size > Fonts::size(Typo::body()) + 1) {
                EXPECT_GT(view.width(), SettingsView::fixedWidth) << "a wider window for larger text";
            }
            const QRect screen = view.screen()->availableGeometry();
            EXPECT_LE(view.height(), screen.height());
            for (QWidget* page : {static_cast<QWidget*>(view.general()), static_cast<QWidget*>(view.storage()),
                                  static_cast<QWidget*>(view.about())}) {
                showTab(view, page);
                const QImage picture = view.grab().toImage();
                picture.save(QStringLiteral(LUMIVID_SHOTS_DIR "/settings-font-%1-%2-%3.png")
                                 .arg(QLatin1String(look), QLatin1String(size.what),
                                      SettingsView::tags().value(view.tabs()->indexOf(page))));
                // The whole page shows, or it scrolls to what does not.
                const auto* scroll = page->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                const bool fits = scroll->widget()->height() <= scroll->viewport()->height();
                EXPECT_TRUE(fits || scroll->verticalScrollBar()->maximum() > 0);
                if (size.size <= 17.0) {
                    EXPECT_TRUE(fits) << "the window grew to hold the tab";
                }
                // Buttons keep room above and below their text, as they have at the usual size.
                for (const QPushButton* button : page->findChildren<QPushButton*>()) {
                    EXPECT_GE(button->height(), button->fontMetrics().height() + 10) << button->text().toStdString();
                    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 2 * 14);
                }
                for (const FormSection* section : page->findChildren<FormSection*>()) {
                    const QList<QWidget*> rows = section->rows();
                    for (int i = 0; i < rows.size(); ++i) {
                        const QWidget* row = rows[i];
                        SCOPED_TRACE(row->objectName().toStdString());
                        if (i > 0) {
                            EXPECT_LE(rows[i - 1]->geometry().bottom(), row->geometry().top());
                        }
                        const QRect rowRect(row->mapTo(&view, QPoint()), row->size());
                        for (const QLabel* label : row->findChildren<QLabel*>()) {
                            if (!label->isVisible() || label->text().isEmpty()) continue;
                            SCOPED_TRACE(label->text().toStdString());
                            const QRect box(label->mapTo(&view, QPoint()), label->size());
                            EXPECT_TRUE(rowRect.contains(box)) << "inside its row";
                            if (label->wordWrap()) {
                                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line";
                            } else {
                                EXPECT_GE(label->width(), label->sizeHint().width()) << "its whole width";
                            }
                            EXPECT_GE(label->height(), label->fontMetrics().height()) << "descenders and all";
                            // As drawn: every line of it, descenders and all, as many rows of text
                            // as the same words drawn where nothing cuts them.
                            const auto [shown, whole] = inkRowsShownAndWhole(*const_cast<QLabel*>(label));
                            EXPECT_GT(shown, 0);
                            EXPECT_EQ(shown, whole) << "text cut off";
                            for (const QLabel* other : row->findChildren<QLabel*>()) {
                                if (other == label || !other->isVisible() || other->isAncestorOf(label) ||
                                    label->isAncestorOf(other))
                                    continue;
                                const QRect otherBox(other->mapTo(&view, QPoint()), other->size());
                                EXPECT_FALSE(box.intersects(otherBox)) << "over " << other->text().toStdString();
                            }
                        }
                    }
                }
            }
        }
    }
}

// The desktop's text size is the window's where it is larger than the interface's own; a smaller
// one leaves the interface's.
TEST(SettingsViewFont, FollowsTheDesktopsTextSizeWhenLarger) {
    const qreal body = Fonts::size(Typo::body());
    const struct {
        const char* what;
        qreal desktop;
        qreal shown;
    } cases[] = {
        {"a small desktop font", 12.0, body},
        {"the interface's own size", body, body},
        {"a larger desktop font", 16.0, 16.0},
        {"a much larger one", 24.0, 24.0},
    };
    for (const auto& c : cases) {
        QFont desktop(QStringLiteral("Sans Serif"));
        desktop.setPixelSize(int(c.desktop));
        const QFont shown = SettingsView::fontFor(desktop);
        EXPECT_NEAR(Fonts::size(shown), c.shown, 0.05) << c.what;
        EXPECT_EQ(shown.family(), Typo::body().family()) << c.what << ": the interface's face";
    }
}

// The note that says why "Open Settings" did nothing reads on the light window as on the dark
// (4.5 : 1 at least) and starts where the section's footer above it starts.
TEST_F(SettingsWindowTest, TheFailureNoteReadsAndLinesUpWithTheFooter) {
    context.openSettingsFailure =
        Error{ErrorDomain::platform, "No settings program could be opened on this desktop.", "no settings program"};
    for (const auto& [look, palette] :
         {std::pair{"light", test::lightDesktopPalette()}, std::pair{"dark", test::darkDesktopPalette()}}) {
        SCOPED_TRACE(look);
        auto view = open();
        view->setPalette(palette);
        showTab(*view, view->storage());
        QPushButton* openSettings = nullptr;
        for (QPushButton* button : view->storage()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Open Settings")) openSettings = button;
        ASSERT_NE(openSettings, nullptr);
        QTest::mouseClick(openSettings, Qt::LeftButton);
        QApplication::processEvents();
        FailureNote* note = view->storage()->failureNote();
        ASSERT_TRUE(note->isVisible());
        const QImage picture = view->grab().toImage();
        picture.save(QStringLiteral(LUMIVID_SHOTS_DIR "/settings-failure-note-%1.png").arg(QLatin1String(look)));
        const QRect box(note->mapTo(view.get(), QPoint()), note->size());
        const QColor ground = picture.pixelColor(box.right(), box.bottom());
        // The darkest (or lightest) pixel of the text against the ground under it.
        double best = 1.0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, test::contrastRatio(picture.pixelColor(x, y), ground));
        EXPECT_GE(best, 4.5) << "the note's text on its ground";
        EXPECT_GE(test::contrastRatio(note->palette().color(QPalette::WindowText), ground), 4.5);
        EXPECT_GT(test::chroma(note->palette().color(QPalette::WindowText)), 60) << "still the warning's orange";

        // The footer of the section above: its text's leading edge and the note's.
        const QLabel* footer = nullptr;
        for (const FormSection* section : view->storage()->findChildren<FormSection*>()) {
            for (const QLabel* label : section->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (label->wordWrap()) footer = label;
        }
        ASSERT_NE(footer, nullptr);
        const int footerText = footer->mapTo(view.get(), footer->contentsRect().topLeft()).x();
        const int noteText = note->mapTo(view.get(), note->contentsRect().topLeft()).x();
        EXPECT_EQ(noteText, footerText);
        // And as drawn: the first column with ink in each.
        const auto firstInk = [&](const QWidget* label) {
            const QRect area(label->mapTo(view.get(), QPoint()), label->size());
            const QColor under = picture.pixelColor(area.right(), area.top());
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    if (test::contrastRatio(picture.pixelColor(x, y), under) >= 2.0) return x;
            return -1;
        };
        EXPECT_NEAR(firstInk(note), firstInk(footer), 2);
    }
}

// Tab visits every control of every tab and each shows it has the keyboard, light and dark.
TEST_F(SettingsWindowTest, EveryTabStopShowsWhereTheKeyboardIs) {
    // A build that can check for updates, so the Updates tab has its controls to visit.
    TestUpdater checking(QStringLiteral("https://updates.lumivid.invalid/feed.json"));
    context.shownUpdater = checking.updater.get();
    for (const auto& [look, palette] :
         {std::pair{"light", test::lightDesktopPalette()}, std::pair{"dark", test::darkDesktopPalette()}}) {
        auto view = open();
        view->setPalette(palette);
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        for (int tab = 0; tab < view->tabs()->count(); ++tab) {
            SCOPED_TRACE(std::string(look) + ", tab " + std::to_string(tab));
            view->tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            test::expectEveryStopShows(test::walkTabs(*view, 24));
        }
    }
}

}  // namespace
}  // namespace lumivid
