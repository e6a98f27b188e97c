// pivora-install: replaces the installed application folder with a staged update after the
// application has ended. The updater starts it at quit; it is a program rather than a shell
// script because the swap needs renameat2(RENAME_EXCHANGE), which no shell tool offers, and
// because an interrupted swap is finished by checking the new folder's signed manifest.
//   pivora-install <pid> <staged-folder> <install-folder> <executable> <result-file> <lock-file>
//                  <relaunch 0|1> <wait-tries>
// It is also the launcher's command (run from whichever copy of the folder stands, the install
// path or one beside it), since between an install's two renames nothing stands at the install
// path: it finishes or undoes that install, then becomes the installed program.
//   pivora-install --launch <install-folder> <executable> [arguments…]
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "pivora/install_swap.h"
#include "pivora/pivora.h"

#ifdef PIVORA_INSTALL_SEAM
#include <QByteArray>

#include <csignal>
#endif

namespace {

pivora::InstallSwap::Seam seamFromEnvironment() {
    pivora::InstallSwap::Seam seam;
#ifdef PIVORA_INSTALL_SEAM
    // Only the tests' build of this program reads these: they kill it at a named step, as a
    // logout or a power cut would, and play a file system that refuses the exchange.
    using Step = pivora::InstallSwap::Step;
    static const std::pair<const char*, Step> names[] = {{"copied", Step::copied},
                                                         {"exchanged", Step::exchanged},
                                                         {"movedAside", Step::movedAside},
                                                         {"movedIn", Step::movedIn},
                                                         {"removingOld", Step::removingOld}};
    const QByteArray killAt = qgetenv("PIVORA_INSTALL_KILL_AT");
    seam.reached = [killAt](Step step) {
        for (const auto& [name, named] : names) {
            if (named == step && killAt == name) std::raise(SIGKILL);
        }
    };
    seam.refuseExchange = qgetenv("PIVORA_INSTALL_REFUSE_EXCHANGE") == "1";
#endif
    return seam;
}

// Never returns when the program starts.
int launch(int argc, char** argv) {
    const QString folder = QDir::cleanPath(QFile::decodeName(argv[2]));
    const QString executable = QFile::decodeName(argv[3]);
    pivora::Pivora::finishInterruptedInstallAt(folder, executable);
    const QByteArray program = QFile::encodeName(folder + QLatin1Char('/') + executable);
    std::vector<char*> words{const_cast<char*>(program.constData())};
    for (int k = 4; k < argc; ++k) words.push_back(argv[k]);
    words.push_back(nullptr);
    ::execv(program.constData(), words.data());
    std::fprintf(stderr, "pivora-install: %s: %s\n", program.constData(), std::strerror(errno));
    return 127;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--launch") == 0) return launch(argc, argv);
    QStringList words;
    for (int k = 1; k < argc; ++k) words.append(QFile::decodeName(argv[k]));
    const auto arguments = pivora::InstallSwap::fromCommandLine(words);
    if (!arguments) {
        std::fputs(
            "usage: pivora-install <pid> <staged-folder> <install-folder> <executable> <result-file> <lock-file> "
            "<relaunch 0|1> <wait-tries>\n"
            "       pivora-install --launch <install-folder> <executable> [arguments...]\n",
            stderr);
        return 2;
    }
    return pivora::InstallSwap::install(*arguments, seamFromEnvironment()) ? 0 : 1;
}
