#include <QLoggingCategory>

#include <gtest/gtest.h>

#include "app/log/app_log.h"
#include "core/common/log.h"
#include "pivora/update_log.h"
#include "platform/common/platform_log.h"

namespace lumivid {
namespace {

// The console shows each part's warnings and errors only, as the README says; the information
// lines are there for whoever asks (QT_LOGGING_RULES, as the end-to-end runs do).
TEST(LogLevels, TheConsoleShowsWarningsAndErrorsUnlessInformationIsAskedFor) {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) GTEST_SKIP() << "QT_LOGGING_RULES chooses the levels here";
    const QLoggingCategory* categories[] = {
        &lcApp(),         &shellLog(), &settingsLog(),    &libraryLog(), &recorderLog(),
        &editorLog(),     &renderSheetLog(), &lcMedia(),  &lcModel(),    &lcRender(),
        &lcComposition(), &lcExport(), &lcRecording(),    &lcPlayback(), &lcPlatform(),
        &pivora::updaterLog(),
    };
    for (const QLoggingCategory* category : categories) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_FALSE(category->isDebugEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_TRUE(category->isWarningEnabled());
        EXPECT_TRUE(category->isCriticalEnabled());
    }
    QLoggingCategory::setFilterRules(QStringLiteral("lumivid.*.info=true\npivora.*.info=true"));
    for (const QLoggingCategory* category : categories) {
        EXPECT_TRUE(category->isInfoEnabled()) << category->categoryName();
        EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
    }
    QLoggingCategory::setFilterRules(QString());
}

}  // namespace
}  // namespace lumivid
