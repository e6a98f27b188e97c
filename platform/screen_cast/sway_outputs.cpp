/*
 * Reads sway's list of outputs over its IPC socket and turns the JSON answer into
 * CompositorOutputs. readSwayOutputs() connects and writes a GET_OUTPUTS header with no payload.
 * It then reads the answer's header, checks its magic, type and length, and reads the payload,
 * with every read and write held to one deadline through swayTransfer(). swayOutputsFromJson()
 * keeps the active outputs that have a non-empty layout. Any failure along the way gives no list
 * at all rather than a partial one.
 */
#include "platform/screen_cast/sway_outputs.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "platform/common/unique_fd.h"

namespace lumivid {

namespace {

// sway's IPC: a message is the magic, the payload's length and the message's type (both in the
// host's byte order), then the payload.
constexpr char kSwayMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// The IPC's message type for GET_OUTPUTS; the answer must carry the same type.
constexpr std::uint32_t kSwayGetOutputs = 3;
// Six bytes of magic plus two 4-byte fields: a 14-byte header.
constexpr std::size_t kSwayHeaderBytes = sizeof kSwayMagic + 2 * sizeof(std::uint32_t);
// Far more than any list of outputs: an answer longer than this is not one.
constexpr std::uint32_t kSwayLongestAnswer = 1u << 22;

// Reads or writes all of `bytes`, waiting at most until `deadline`.
bool swayTransfer(int fd, char* bytes, std::size_t length, bool writing,
                  std::chrono::steady_clock::time_point deadline) {
    // Counts the bytes moved so far; a short send or recv loops until all `length` bytes are done.
    std::size_t done = 0;
    while (done < length) {
        // Milliseconds left to the shared deadline, truncated, so less than 1 ms left counts as
        // out of time.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        // A signal that interrupts poll causes a retry, with the time left worked out again.
        if (polled < 0 && errno == EINTR) continue;
        // Zero is poll's timeout and fails the transfer just as an error does.
        if (polled <= 0) return false;
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t moved = writing ? ::send(fd, bytes + done, length - done, MSG_NOSIGNAL)
                                      : ::recv(fd, bytes + done, length - done, 0);
        if (moved < 0 && errno == EINTR) continue;
        // recv returning 0 means the peer closed before all the bytes came, which is a failure
        // here.
        if (moved <= 0) return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

}  // namespace

std::optional<std::vector<CompositorOutput>> swayOutputsFromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Anything but a JSON array, such as a parse error or an object, is not a list of outputs.
    if (!document.isArray()) return std::nullopt;
    std::vector<CompositorOutput> outputs;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject output = value.toObject();
        // An output switched off has no place in the layout.
        if (!output.value(QStringLiteral("active")).toBool()) continue;
        const QJsonObject rect = output.value(QStringLiteral("rect")).toObject();
        const QJsonObject mode = output.value(QStringLiteral("current_mode")).toObject();
        CompositorOutput found;
        found.name = output.value(QStringLiteral("name")).toString().toStdString();
        found.layout = QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                             rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
        // A missing scale counts as 1.0.
        found.scale = output.value(QStringLiteral("scale")).toDouble(1.0);
        found.pixels = QSize(mode.value(QStringLiteral("width")).toInt(), mode.value(QStringLiteral("height")).toInt());
        // A turned output's pictures stand the other way round from its mode.
        const QString transform = output.value(QStringLiteral("transform")).toString();
        // Transforms naming 90 or 270, flipped ones included since they contain those digits, swap
        // width and height: a 1920x1080 mode turned 90 gives 1080x1920 pixels.
        if (transform.contains(QStringLiteral("90")) || transform.contains(QStringLiteral("270")))
            found.pixels.transpose();
        // Checked after the pixels are set, so an output without a usable rectangle is dropped
        // whatever its mode.
        if (found.layout.isEmpty()) continue;
        // Without a mode, the pixels are the layout scaled: 1280x720 at scale 1.5 gives 1920x1080.
        if (found.pixels.isEmpty() && found.scale > 0)
            found.pixels = QSize(static_cast<int>(std::lround(found.layout.width() * found.scale)),
                                 static_cast<int>(std::lround(found.layout.height() * found.scale)));
        outputs.push_back(std::move(found));
    }
    return outputs;
}

std::optional<std::vector<CompositorOutput>> readSwayOutputs(const std::string& socketPath,
                                                             std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, so a path exactly its size is refused too.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    // Copies the terminating zero as well.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return std::nullopt;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    // One deadline covers sending the request and reading both parts of the answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    char request[kSwayHeaderBytes];
    // GET_OUTPUTS takes no payload, so the length field is zero and nothing follows the header.
    const std::uint32_t noPayload = 0;
    std::memcpy(request, kSwayMagic, sizeof kSwayMagic);
    std::memcpy(request + sizeof kSwayMagic, &noPayload, sizeof noPayload);
    std::memcpy(request + sizeof kSwayMagic + sizeof noPayload, &kSwayGetOutputs, sizeof kSwayGetOutputs);
    if (!swayTransfer(socket.get(), request, sizeof request, true, deadline)) return std::nullopt;

    char header[kSwayHeaderBytes];
    if (!swayTransfer(socket.get(), header, sizeof header, false, deadline)) return std::nullopt;
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::memcpy(&length, header + sizeof kSwayMagic, sizeof length);
    std::memcpy(&type, header + sizeof kSwayMagic + sizeof length, sizeof type);
    // A wrong magic, another type, or a length above 4 MiB (1 << 22) ends the read with no list.
    if (std::memcmp(header, kSwayMagic, sizeof kSwayMagic) != 0 || type != kSwayGetOutputs ||
        length > kSwayLongestAnswer)
        return std::nullopt;
    // Sized from the header's length; a length of 0 reads nothing, and the empty payload then
    // fails to parse as an array.
    QByteArray answer(static_cast<qsizetype>(length), '\0');
    if (!swayTransfer(socket.get(), answer.data(), length, false, deadline)) return std::nullopt;
    return swayOutputsFromJson(answer);
}

}  // namespace lumivid
