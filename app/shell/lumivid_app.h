#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/hooks/launch_hooks.h"

class QWidget;

namespace lumivid {

// The application object: the start-up sequence and what replaces it in the automation modes.
//
// Launching, in order:
//  1. will finish launching: point the library at a fixture folder for the snapshot tour and
//     the scripted walkthrough (libraryRedirection);
//  2. the application object is made; the launch task is queued for the running event loop;
//  3. the launch task: the first automation hook whose variable is present runs instead of the
//     ordinary start, and ends the process itself; otherwise the ordinary start runs.
class LumividApp {
public:
    // Everything the process does; main() only calls this.
    static int main(int argc, char** argv);

    // The value LUMIVID_LIBRARY_DIR takes for the automation modes, or none to leave it as it
    // is: LUMIVID_SNAPSHOT_DIR's "library" sub-folder, overruled by `temporaryFolder`'s
    // "lumivid-demo-library" when LUMIVID_DEMO_DIR is present too. Paths are joined as paths.
    static std::optional<std::string> libraryRedirection(const EnvironmentLookup& environment,
                                                         const std::filesystem::path& temporaryFolder);

    LumividApp();
    ~LumividApp();
    LumividApp(const LumividApp&) = delete;
    LumividApp& operator=(const LumividApp&) = delete;

    // Runs on the event loop once the application has started; reads the environment afresh.
    void launchTask();

private:
    void ordinaryStart();

    std::unique_ptr<QWidget> mainWindow_;
};

}  // namespace lumivid
