#pragma once

#include <filesystem>
#include <string>

#include "core/common/error.h"

namespace lumivid {

// The export self-test's own failures, as its report numbers them.
enum class SelfTestCode : int {
    general = 0,
    missingOutput = 1,  // a file the test should have made is not there
    writeFailed = 2,    // a file of the test could not be written
    reportFailed = 3,   // the report itself could not be written
};
template <>
struct ErrorCodeDomain<SelfTestCode> {
    static constexpr ErrorDomain value = ErrorDomain::exportSelfTest;
};

// The LUMIVID_EXPORT_TEST hook: proves the export chain end to end without a window or a user.
// It builds the synthetic reel, edits it as a user would (a sped-up stretch, a cut, a trimmed
// end), exports it as two MP4 files and a GIF, pulls frames out of the first MP4 at known
// source times and reports where the zoom camera was, renders one vertical still, and writes
// everything into report.txt in the given folder. The report ends in "OK" or in a "FAILED: "
// line, and the exit status says the same (0 or 1), so scripts and CI can rely on either.
class ExportSelfTest {
public:
    ExportSelfTest() = delete;

    // Runs the test away from the main thread, then ends the application with its status.
    static void run(const std::string& dir);

    // The test itself: blocks until the report is written, printing each line as it goes.
    // 0 when the report ends in "OK" and was written, else 1.
    static int perform(const std::filesystem::path& root);
};

}  // namespace lumivid
