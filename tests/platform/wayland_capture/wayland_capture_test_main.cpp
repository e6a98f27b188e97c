#include <QCoreApplication>

#include "pipewire_desk.h"
#include "support/temp_dir.h"
#include "tests/support/mains/run_tests.h"

// The portal's client answers on its own thread's event loop, which wants an application object;
// PipeWire's clients find the daemon each test starts in a runtime folder of this program's own.
int main(int argc, char** argv) {
    const lumivid::test::TempDir runtime;
    lumivid::test::keepPipeWireClientsIn(runtime.path());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::runTests();
}
