#include "support/wayland_desk.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "support/session_bus_config.h"

namespace lumivid::test {

namespace fs = std::filesystem;

namespace {

// Where distributions keep the portal's programs, which are not on PATH.
const QStringList kLibexecFolders = {"/usr/libexec", "/usr/local/libexec", "/usr/lib/xdg-desktop-portal",
                                     "/usr/lib/x86_64-linux-gnu/xdg-desktop-portal"};

// Where the build put the desk's own programs: the library preloaded into the portal backend
// and the virtual mouse.
#if defined(LUMIVID_WAYLAND_DESK_PRELOAD) && defined(LUMIVID_WAYLAND_POINTER)
const QString kBackendPreload = QStringLiteral(LUMIVID_WAYLAND_DESK_PRELOAD);
const QString kPointerProgram = QStringLiteral(LUMIVID_WAYLAND_POINTER);
#else
const QString kBackendPreload;
const QString kPointerProgram;
#endif

const QString kBackendBusName = QStringLiteral("org.freedesktop.impl.portal.desktop.wlr");
const QString kPortalBusName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPermissionStoreBusName = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

QString findTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) found = QStandardPaths::findExecutable(name, kLibexecFolders);
    return found;
}

// Every program the desk runs, by the name it looks for.
const QStringList kTools = {"dbus-daemon",
                            "dbus-send",
                            "sway",
                            "swaymsg",
                            "pipewire",
                            "wireplumber",
                            "pw-cli",
                            "xdg-desktop-portal",
                            "xdg-desktop-portal-wlr",
                            "xdg-permission-store"};

QString pathString(const fs::path& path) { return QString::fromStdString(path.string()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct DeskSocket {
    int fd = -1;
    ~DeskSocket() {
        if (fd >= 0) close(fd);
    }
};

// A unix socket there that accepts a connection: the server behind it has started listening.
bool socketAccepts(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const DeskSocket probe{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    return probe.fd >= 0 && ::connect(probe.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

QString logTail(const fs::path& log, int count) {
    QFile file(pathString(log));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join('\n');
}

// Runs a short tool to its end and gives what it printed; empty when it failed.
QString runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                 int* exitCode = nullptr) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        if (exitCode) *exitCode = -1;
        return {};
    }
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

bool treeHasWindow(const QJsonObject& node, const QString& appId) {
    const bool matches = node.value("app_id").toString() == appId ||
                         node.value("window_properties").toObject().value("class").toString() == appId;
    if (matches && node.value("visible").toBool()) return true;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            if (treeHasWindow(child.toObject(), appId)) return true;
    return false;
}

void writeConfig(const fs::path& path, const QString& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << content.toStdString();
}

// The desk's processes end with the test's, even one that crashes or is killed: each is told to
// when the thread that started it ends (PR_SET_PDEATHSIG), as the test's main thread does.
void endWithThisProcess(QProcess& process) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Already gone before the request was made: nobody would tell this one.
        if (getppid() != parent) _exit(1);
    });
}

}  // namespace

QString WaylandDesk::painterProgram() {
#ifdef LUMIVID_WAYLAND_PAINTER
    return QStringLiteral(LUMIVID_WAYLAND_PAINTER);
#else
    return {};
#endif
}

QStringList WaylandDesk::missingTools() {
    QStringList missing;
    for (const QString& tool : kTools)
        if (findTool(tool).isEmpty()) missing << tool;
    for (const QString& own : {kBackendPreload, kPointerProgram})
        if (own.isEmpty() || !QFile::exists(own))
            missing << (own.isEmpty() ? QString("the desk's own programs") : own) +
                           " (a test program builds them through lumivid_uses_wayland_desk)";
    // sway will not run as root; the desk gives it a user namespace where it is not, which a
    // machine (or a container) may refuse. Asked once: the answer does not change in a run.
    if (geteuid() == 0) {
        static const bool namespaces = [] {
            const QString unshare = findTool("unshare");
            if (unshare.isEmpty()) return false;
            QProcess probe;
            probe.start(unshare, {"--user", "--map-user=1000", "--map-group=1000", "--", "true"});
            return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        }();
        if (!namespaces) missing << "a user namespace for sway (unshare --user, since the tests run as root)";
    }
    return missing;
}

WaylandDesk::WaylandDesk(WaylandDeskOptions options)
    : options_(options), runtime_(dir_.path() / "runtime"), home_(dir_.path() / "home") {
    const auto began = std::chrono::steady_clock::now();
    start();
    startSeconds_ = secondsSince(began);
}

WaylandDesk::~WaylandDesk() {
    const auto end = [](QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    };
    for (auto& client : clients_) end(*client);
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) end(*part->process);
}

bool WaylandDesk::start() {
    const QStringList missing = missingTools();
    if (!missing.isEmpty()) return fail(nullptr, "this machine lacks " + missing.join(", "));
    fs::create_directories(runtime_);
    // Its owner only, as every program that uses it checks.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home_);
    writeConfigs();
    client_.insert("XDG_RUNTIME_DIR", pathString(runtime_));
    client_.insert("XDG_CURRENT_DESKTOP", "sway");
    client_.insert("XDG_SESSION_TYPE", "wayland");
    client_.insert("PIPEWIRE_RUNTIME_DIR", pathString(runtime_));

    const std::pair<const char*, bool (WaylandDesk::*)()> steps[] = {
        {"D-Bus", &WaylandDesk::startDbus},
        {"sway", &WaylandDesk::startSway},
        {"pointer", &WaylandDesk::startPointer},
        {"PipeWire", &WaylandDesk::startPipeWire},
        {"WirePlumber", &WaylandDesk::startWirePlumber},
        {"xdg-desktop-portal-wlr", &WaylandDesk::startPortalBackend},
        {"xdg-permission-store", &WaylandDesk::startPermissionStore},
        {"xdg-desktop-portal", &WaylandDesk::startPortal},
    };
    for (const auto& [name, step] : steps) {
        const auto began = std::chrono::steady_clock::now();
        if (!(this->*step)()) return false;
        partSeconds_.emplace_back(name, secondsSince(began));
    }
    return true;
}

void WaylandDesk::writeConfigs() {
    const fs::path& dir = dir_.path();
    // A bus of the desk's own that starts nothing by itself: every service on it is one the desk
    // runs and ends, never a program of the machine's that D-Bus activation would leave behind.
    writeConfig(dir / "bus.conf",
                QString::fromUtf8(sessionBusConfiguration("unix:path=" + pathString(runtime_ / "bus").toUtf8())));

    // sway tells its sockets and XWayland's display only to the programs it starts: the last
    // line of its configuration starts one that writes them down, once sway is serving.
    writeConfig(dir / "sway-ready.sh",
                "{ echo \"WAYLAND_DISPLAY=$WAYLAND_DISPLAY\"; echo \"DISPLAY=$DISPLAY\";"
                " echo \"SWAYSOCK=$SWAYSOCK\"; } > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
    writeConfig(dir / "sway.conf",
                QString("output HEADLESS-1 mode %1x%2 position 0 0\n").arg(options_.width).arg(options_.height) +
                    (options_.second ? QString("output HEADLESS-2 mode %1x%2 position %3 0\n")
                                           .arg(options_.second->width())
                                           .arg(options_.second->height())
                                           .arg(options_.width)
                                     : QString()) +
                    "xwayland " + (options_.xwayland && !findTool("Xwayland").isEmpty() ? "enable" : "disable") +
                    "\n"
                    // A client's window covers the output exactly.
                    "default_border none\n"
                    "default_floating_border none\n"
                    "exec sh '" +
                    pathString(dir / "sway-ready.sh") + "' '" + pathString(dir / "sway.env") + "'\n");

    // The desktop's chooser, which a person would answer, reads its answer from a file the
    // test writes (answerChooser): HEADLESS-1 unless told otherwise.
    writeConfig(dir / "xdpw.conf",
                "[screencast]\n"
                "output_name=HEADLESS-1\n"
                "chooser_type=simple\n"
                "chooser_cmd=cat '" +
                    pathString(dir / "chooser-answer") + "'\n");
    answerChooser(ChooserAnswer::ShareTheDisplay);

    // No sound cards, cameras or Bluetooth: on a developer's machine the desk's PipeWire would
    // otherwise take the real devices from the user's own session.
    writeConfig(home_ / ".config/wireplumber/main.lua.d/60-lumivid-desk.lua",
                "alsa_monitor.enabled = false\n"
                "v4l2_monitor.enabled = false\n"
                "libcamera_monitor.enabled = false\n");
    writeConfig(home_ / ".config/wireplumber/bluetooth.lua.d/60-lumivid-desk.lua", "bluez_monitor.enabled = false\n");
}

QProcessEnvironment WaylandDesk::partEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK", "PIPEWIRE_REMOTE",
                             "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_CONFIG_DIRS", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION"})
        environment.remove(name);
    environment.insert("HOME", pathString(home_));
    // Nothing reaches the machine's system bus (log-in sessions, Bluetooth, real-time grants).
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + pathString(runtime_ / "no-system-bus"));
    for (const QString& name : client_.keys()) environment.insert(name, client_.value(name));
    return environment;
}

QProcessEnvironment WaylandDesk::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK", "PIPEWIRE_REMOTE",
                             "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(name);
    for (const QString& name : client_.keys()) environment.insert(name, client_.value(name));
    return environment;
}

WaylandDesk::Part& WaylandDesk::launch(const QString& name, const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment) {
    Part part;
    part.name = name;
    part.log = dir_.path() / (name.toStdString() + ".log");
    part.process = std::make_unique<QProcess>();
    part.process->setProcessEnvironment(environment);
    part.process->setWorkingDirectory(pathString(home_));
    part.process->setProcessChannelMode(QProcess::MergedChannels);
    part.process->setStandardOutputFile(pathString(part.log));
    part.process->setStandardInputFile(QProcess::nullDevice());
    endWithThisProcess(*part.process);
    part.process->start(program, arguments);
    parts_.push_back(std::move(part));
    return parts_.back();
}

bool WaylandDesk::fail(const Part* part, const QString& why) {
    error_ = why;
    if (part) {
        const QString log = logTail(part->log, 20);
        error_ = part->name + ": " + why + (log.isEmpty() ? QString(" (it wrote nothing)") : "; its log ends:\n" + log);
    }
    return false;
}

bool WaylandDesk::waitUntil(const Part& part, const std::function<bool()>& done, const QString& what) {
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        if (done()) return true;
        // waitForFinished(0) notices an end that no event loop has reported yet.
        if (part.process->state() == QProcess::NotRunning || part.process->waitForFinished(0)) {
            const QString how = part.process->error() == QProcess::FailedToStart
                                    ? QString("it could not be started")
                                    : QString("it ended (status %1) before %2").arg(part.process->exitCode()).arg(what);
            return fail(&part, how);
        }
        if (secondsSince(began) > options_.readySeconds)
            return fail(&part, QString("%1 did not happen within %2 s").arg(what).arg(options_.readySeconds));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool WaylandDesk::busNameHasOwner(const QString& name) const {
    const QString answer = runToEnd(findTool("dbus-send"),
                                    {"--bus=" + busAddress_, "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                                    partEnvironment());
    return answer.contains("boolean true");
}

bool WaylandDesk::startDbus() {
    QProcessEnvironment environment = partEnvironment();
    Part& part =
        launch("dbus-daemon", findTool("dbus-daemon"),
               {"--config-file=" + pathString(dir_.path() / "bus.conf"), "--nofork", "--nopidfile"}, environment);
    const fs::path socket = runtime_ / "bus";
    if (!waitUntil(
            part, [&] { return socketAccepts(socket); }, "its socket accepted a connection"))
        return false;
    busAddress_ = "unix:path=" + pathString(socket);
    client_.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    return true;
}

bool WaylandDesk::startSway() {
    QProcessEnvironment environment = partEnvironment();
    // The headless backend needs no seat, no DRM device and no input device; pixman draws in
    // plain memory where there is no GPU.
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_RENDERER", "pixman");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    environment.insert("WLR_HEADLESS_OUTPUTS", options_.second ? "2" : "1");
    const QStringList sway = {findTool("sway"), "--config", pathString(dir_.path() / "sway.conf")};
    // sway refuses to start when it could take root back after dropping it, which it always can
    // as root. In a user namespace of its own it runs as an ordinary user, while its files and
    // sockets still belong to this process's user outside it.
    Part& part = geteuid() == 0
                     ? launch("sway", findTool("unshare"),
                              QStringList{"--user", "--map-user=1000", "--map-group=1000", "--"} + sway, environment)
                     : launch("sway", sway.front(), sway.mid(1), environment);
    const fs::path told = dir_.path() / "sway.env";
    if (!waitUntil(
            part, [&] { return fs::exists(told); }, "it started the programs of its configuration"))
        return false;
    std::ifstream in(told);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals + 1 == line.size()) continue;
        client_.insert(QString::fromStdString(line.substr(0, equals)), QString::fromStdString(line.substr(equals + 1)));
    }
    if (waylandDisplay().isEmpty() || !socketAccepts(runtime_ / waylandDisplay().toStdString()))
        return fail(&part, "it named no Wayland socket that accepts connections");
    // The configuration's sizes and places, not the headless backend's own default.
    std::vector<std::pair<QString, QRect>> wanted = {{"HEADLESS-1", QRect(0, 0, options_.width, options_.height)}};
    if (options_.second) wanted.emplace_back("HEADLESS-2", QRect(QPoint(options_.width, 0), *options_.second));
    const auto laidOut = [&] {
        const QJsonArray outputs = QJsonDocument::fromJson(swayQuery("get_outputs")).array();
        if (outputs.size() != static_cast<qsizetype>(wanted.size())) return false;
        for (const auto& [name, place] : wanted) {
            const auto output = std::find_if(outputs.begin(), outputs.end(), [&](const QJsonValue& value) {
                return value.toObject().value("name").toString() == name;
            });
            if (output == outputs.end()) return false;
            const QJsonObject mode = output->toObject().value("current_mode").toObject();
            const QJsonObject rect = output->toObject().value("rect").toObject();
            if (mode.value("width").toInt() != place.width() || mode.value("height").toInt() != place.height() ||
                rect.value("x").toInt() != place.x() || rect.value("y").toInt() != place.y())
                return false;
        }
        return true;
    };
    if (!laidOut()) {
        QStringList names;
        for (const auto& [name, place] : wanted)
            names << QString("%1 of %2x%3 at %4,%5")
                         .arg(name)
                         .arg(place.width())
                         .arg(place.height())
                         .arg(place.x())
                         .arg(place.y());
        return fail(&part, "its outputs are not " + names.join(" and "));
    }
    return true;
}

bool WaylandDesk::startPointer() {
    Part& part = launch("pointer", kPointerProgram, {}, partEnvironment());
    // The seat's capabilities are wl_seat's: 1 is a pointer.
    return waitUntil(
        part,
        [&] {
            const QJsonArray seats = QJsonDocument::fromJson(swayQuery("get_seats")).array();
            return !seats.isEmpty() && (seats[0].toObject().value("capabilities").toInt() & 1) != 0;
        },
        "sway's seat had a pointer");
}

bool WaylandDesk::startPipeWire() {
    Part& part = launch("pipewire", findTool("pipewire"), {}, partEnvironment());
    const fs::path socket = runtime_ / "pipewire-0";
    return waitUntil(
        part, [&] { return socketAccepts(socket); }, "its socket accepted a connection");
}

bool WaylandDesk::startWirePlumber() {
    Part& part = launch("wireplumber", findTool("wireplumber"), {}, partEnvironment());
    // It links a stream to the node it asks for; the "default" metadata is among the first
    // things it makes, once it is PipeWire's session manager.
    const QString pwCli = findTool("pw-cli");
    const QProcessEnvironment environment = partEnvironment();
    return waitUntil(
        part,
        [&] {
            return runToEnd(pwCli, {"ls", "Metadata"}, environment).contains("metadata.name = \"default\"");
        },
        "it became PipeWire's session manager");
}

bool WaylandDesk::startPortalBackend() {
    QProcessEnvironment environment = partEnvironment();
    // Without it the backend casts nothing where sway draws without a GPU (see its source).
    if (options_.backendPreload) environment.insert("LD_PRELOAD", kBackendPreload);
    Part& part = launch("xdg-desktop-portal-wlr", findTool("xdg-desktop-portal-wlr"),
                        {"--config", pathString(dir_.path() / "xdpw.conf"), "--loglevel", "DEBUG"}, environment);
    return waitUntil(
        part, [&] { return busNameHasOwner(kBackendBusName); }, "it took its name on the bus");
}

bool WaylandDesk::startPermissionStore() {
    // Where the portal keeps what a restore token stands for, for persist mode 2; in the desk's
    // home, so a desk forgets it with everything else.
    Part& part = launch("xdg-permission-store", findTool("xdg-permission-store"), {}, partEnvironment());
    return waitUntil(
        part, [&] { return busNameHasOwner(kPermissionStoreBusName); }, "it took its name on the bus");
}

bool WaylandDesk::startPortal() {
    // XDG_CURRENT_DESKTOP=sway makes the portal take the wlroots backend (its .portal file says
    // UseIn=sway) over any other that the machine has.
    Part& part = launch("xdg-desktop-portal", findTool("xdg-desktop-portal"), {"--verbose"}, partEnvironment());
    return waitUntil(
        part, [&] { return busNameHasOwner(kPortalBusName); }, "it took its name on the bus");
}

SwayAnswer WaylandDesk::sway(const QString& command) const {
    int exitCode = -1;
    SwayAnswer answer;
    answer.output = runToEnd(findTool("swaymsg"), {"--socket", client_.value("SWAYSOCK"), "--", command},
                             partEnvironment(), &exitCode);
    answer.ok = exitCode == 0;
    return answer;
}

QByteArray WaylandDesk::swayQuery(const QString& type) const {
    return runToEnd(findTool("swaymsg"), {"--socket", client_.value("SWAYSOCK"), "--raw", "--type", type},
                    partEnvironment())
        .toUtf8();
}

bool WaylandDesk::waitForWindow(const QString& appId, double seconds) const {
    const auto began = std::chrono::steady_clock::now();
    while (secondsSince(began) < seconds) {
        if (treeHasWindow(QJsonDocument::fromJson(swayQuery("get_tree")).object(), appId)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

QProcess& WaylandDesk::startClient(const QString& program, const QStringList& arguments) {
    auto client = std::make_unique<QProcess>();
    client->setProcessEnvironment(environment());
    endWithThisProcess(*client);
    client->setStandardErrorFile(pathString(dir_.path() / ("client-" + std::to_string(clients_.size() + 1) + ".log")));
    client->start(program, arguments);
    client->waitForStarted(10000);
    clients_.push_back(std::move(client));
    return *clients_.back();
}

void WaylandDesk::answerChooser(ChooserAnswer answer) {
    // Written whole and then renamed, so the chooser never reads half of it.
    const fs::path file = dir_.path() / "chooser-answer";
    const char* output = answer == ChooserAnswer::ShareTheDisplay         ? "HEADLESS-1\n"
                         : answer == ChooserAnswer::ShareTheSecondDisplay ? "HEADLESS-2\n"
                                                                          : "";
    writeConfig(fs::path(file).concat(".part"), output);
    fs::rename(fs::path(file).concat(".part"), file);
}

QList<qint64> WaylandDesk::processIds() const {
    QList<qint64> ids;
    for (const auto& client : clients_)
        if (client->state() != QProcess::NotRunning) ids << client->processId();
    for (const Part& part : parts_)
        if (part.process->state() != QProcess::NotRunning) ids << part.process->processId();
    return ids;
}

QString WaylandDesk::log(const QString& part, int lines) const {
    for (const Part& candidate : parts_)
        if (candidate.name == part) return logTail(candidate.log, lines);
    return {};
}

QString WaylandDesk::clientLog(int n, int lines) const {
    return logTail(dir_.path() / ("client-" + std::to_string(n) + ".log"), lines);
}

int WaylandDesk::endScreenCasts() const {
    // The backend keeps each session at the handle the portal gave it, under this path.
    const QString dbusSend = findTool("dbus-send");
    const QProcessEnvironment environment = partEnvironment();
    QStringList sessions;
    QStringList paths = {"/org/freedesktop/portal/desktop/session"};
    bool asked = false;
    while (!paths.isEmpty()) {
        const QString path = paths.takeFirst();
        const QString reply = runToEnd(dbusSend,
                                       {"--bus=" + busAddress_, "--print-reply=literal", "--dest=" + kBackendBusName,
                                        path, "org.freedesktop.DBus.Introspectable.Introspect"},
                                       environment);
        asked = asked || reply.contains("<node");
        QXmlStreamReader xml(reply.trimmed());
        int depth = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                ++depth;
                if (xml.name() == u"node" && depth == 2)
                    paths << path + "/" + xml.attributes().value("name").toString();
                else if (xml.name() == u"interface" &&
                         xml.attributes().value("name") == u"org.freedesktop.impl.portal.Session")
                    sessions << path;
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
    }
    if (!asked) return -1;
    int closed = 0;
    for (const QString& session : sessions) {
        int exitCode = -1;
        runToEnd(dbusSend,
                 {"--bus=" + busAddress_, "--print-reply", "--dest=" + kBackendBusName, session,
                  "org.freedesktop.impl.portal.Session.Close"},
                 environment, &exitCode);
        if (exitCode == 0) ++closed;
    }
    return closed;
}

}  // namespace lumivid::test
