// The countdown option has two switches, the recording bar's and Settings, General's, over one
// stored key: flipping either shows at once in the other, in the controller that will start
// the next recording, and in the store.

#include <QApplication>

#include <QTest>

#include <gtest/gtest.h>

#include "app/recorder_panels/bar_controls.h"
#include "app/recorder_panels/recording_bar.h"
#include "app/settings/general_tab.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_view.h"
#include "app/theme/switch_button.h"
#include "recorder/recorder_harness.h"
#include "settings/fake_settings_context.h"
#include "shell_support.h"

namespace lumivid {
namespace {

class CountdownOption : public ::testing::Test, public test::RecorderHarness {
protected:
    test::IsolatedSettings settings;
    test::FakeSettingsContext context;
};

TEST_F(CountdownOption, EitherSwitchShowsInTheOtherAtOnce) {
    enum class Side { bar, settings };
    const struct {
        Side flipped;
        bool on;  // the option afterwards
    } steps[] = {
        {Side::bar, false},
        {Side::settings, true},
        {Side::settings, false},
        {Side::bar, true},
    };
    controller().openBar();
    RecordingBarPanel bar(controller());
    SettingsView window(context, libraryHarness.store());
    window.show();
    QApplication::processEvents();
    SwitchButton* settingsSwitch = window.general()->countdown();
    ASSERT_TRUE(settingsSwitch->isChecked());
    ASSERT_TRUE(controller().countdownOn());

    for (const auto& step : steps) {
        const char* side = step.flipped == Side::bar ? "the bar" : "Settings";
        SCOPED_TRACE(std::string(side) + (step.on ? " on" : " off"));
        QTest::mouseClick(step.flipped == Side::bar ? static_cast<QWidget*>(bar.countdownToggle()) : settingsSwitch,
                          Qt::LeftButton);
        EXPECT_EQ(controller().countdownOn(), step.on);
        EXPECT_EQ(settingsSwitch->isChecked(), step.on);
        EXPECT_EQ(bar.countdownToggle()->toolTip(), step.on ? "3-2-1 countdown: on" : "3-2-1 countdown: off");
        EXPECT_EQ(libraryHarness.store().value(SettingsStore::countdown), step.on);
    }
}

}  // namespace
}  // namespace lumivid
