/*
 * Tests of Navigation. The first ties it to a library with follow and checks which library changes
 * replace or clear the open project, counting openProjectChanged along the way. The second checks
 * that the setters signal only when a value actually changes, and that opening the welcome tour
 * sends it back to its first page.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/shell/navigation.h"
#include "library/library_fixtures.h"
#include "shell/shell_fixture.h"

namespace lumivid {
namespace {

// The open reel follows the library: a saved change of it is taken in (the editor's view of it
// is the saved one), a trash of it closes it; a rescan, even one that no longer finds it,
// leaves it alone, as do changes of other reels.
TEST(NavigationFollowsTheLibrary, SavesAndTrashOfTheOpenReel) {
    test::ShellHarness shell;
    Library& library = shell.library();
    Navigation navigation;
    // follow comes before any reel is written or loaded, so every later change of the library
    // reaches the navigation.
    navigation.follow(library);
    shell.writeReel("2026-12-14", "Open");
    shell.writeReel("2026-12-13", "Other", 1);
    library.scans().reload();
    const Project open = library.reels().projects()[0];
    const Project other = library.reels().projects()[1];
    navigation.setOpenProject(open);
    int changes = 0;
    // Each emission of openProjectChanged adds one, and the counts below are checked against it.
    QObject::connect(&navigation, &Navigation::openProjectChanged, [&] { ++changes; });

    Project otherSaved = other;
    otherSaved.info().name = "Other, saved";
    ASSERT_TRUE(test::saveAsTheEditorDoes(library, otherSaved).ok());
    // Saving a different reel leaves the count at 0.
    EXPECT_EQ(changes, 0) << "another reel's save";

    Project saved = open;
    saved.info().name = "Open, saved";
    ASSERT_TRUE(test::saveAsTheEditorDoes(library, saved).ok());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(navigation.openProject().has_value());
    EXPECT_EQ(navigation.openProject()->info().name, "Open, saved");

    // The folder is deleted and rescanned; the open project is still expected to be there
    // afterwards.
    std::filesystem::remove_all(open.folder());
    library.scans().reload();
    EXPECT_EQ(changes, 1) << "a scan never closes the open reel";
    ASSERT_TRUE(navigation.openProject().has_value());

    // The test expects a reel written with the same date to land in open's folder again, because
    // find on that folder is dereferenced without a check.
    shell.writeReel("2026-12-14", "Open again");
    library.scans().reload();
    navigation.setOpenProject(*library.reels().find(open.folder()));
    // The count is reset here, so only the two trashes are counted.
    changes = 0;
    ASSERT_TRUE(test::trashAndWait(library, *library.reels().find(other.folder())).ok());
    EXPECT_EQ(changes, 0) << "another reel's trash";
    ASSERT_TRUE(test::trashAndWait(library, *library.reels().find(open.folder())).ok());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(navigation.openProject().has_value());
}

TEST(NavigationState, ChangesAreToldOnceAndTheTourOpensOnItsFirstPage) {
    Navigation navigation;
    std::vector<std::string> heard;
    QObject::connect(&navigation, &Navigation::showPermissionSheetChanged,
                     [&](bool show) { heard.push_back(show ? "sheet" : "no sheet"); });
    QObject::connect(&navigation, &Navigation::showWelcomeChanged,
                     [&](bool show) { heard.push_back(show ? "tour" : "no tour"); });
    QObject::connect(&navigation, &Navigation::welcomeStepChanged,
                     [&](int step) { heard.push_back("page " + std::to_string(step)); });
    navigation.setShowPermissionSheet(true);
    // The repeated true is not heard again; the expected list holds "sheet" only once.
    navigation.setShowPermissionSheet(true);
    navigation.setWelcomeStep(3);
    // From page 3, opening the tour is heard as "page 0" and then "tour"; the second call adds
    // nothing, and setShowWelcome(false) adds "no tour".
    navigation.openWelcomeTour();
    navigation.openWelcomeTour();
    navigation.setShowWelcome(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"sheet", "page 3", "page 0", "tour", "no tour"}));
    EXPECT_EQ(navigation.welcomeStep(), 0);
}

}  // namespace
}  // namespace lumivid
