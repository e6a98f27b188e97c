/*
 * Turns a v4l2 device, or a given input, into a camera. It opens the input through AvDeviceReader,
 * and on the reading thread swscale converts each decoded frame into a premultiplied ARGB QImage
 * at the same size. start first stops any running reader, then picks the input, opens it and
 * starts it. stop joins the reader before freeing the scaler, so the frame callback is done with
 * the context before it goes.
 */
#include "platform/devices/av_camera_source.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace lumivid {

AvCameraSource::AvCameraSource(std::optional<DeviceInput> input) : given_(std::move(input)) {}

AvCameraSource::~AvCameraSource() { stop(); }

namespace {

// The video devices in /dev, by number.
QFileInfoList videoDevices() {
    const QDir dev("/dev");
    QStringList names = dev.entryList({"video*"}, QDir::System | QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
    QFileInfoList devices;
    for (const QString& name : names) devices << QFileInfo(dev.filePath(name));
    return devices;
}

}  // namespace

std::optional<std::string> AvCameraSource::firstVideoDevice() {
    for (const QFileInfo& device : videoDevices()) {
        // Devices this process may not read are skipped, so a later readable one can still be
        // chosen.
        if (device.isReadable()) return device.absoluteFilePath().toStdString();
    }
    return std::nullopt;
}

std::string AvCameraSource::missingText() {
    const QFileInfoList devices = videoDevices();
    // With a given input, or with no device in /dev, the generic text applies; devices listed
    // while none is readable point to permissions.
    if (given_ || devices.isEmpty()) return CameraSource::missingText();
    // There is a camera, but this account may not read it: the usual cause and its cure.
    return "The camera can’t be used: this account may not read " + devices.front().absoluteFilePath().toStdString() +
           " (add yourself to the “video” group).";
}

std::optional<DeviceInput> AvCameraSource::input() {
    if (given_) return given_;
    const std::optional<std::string> device = firstVideoDevice();
    if (!device) return std::nullopt;
    // "abs" keeps the driver's own monotonic stamps instead of shifting them to the wall clock.
    return DeviceInput{"v4l2", *device, {{"timestamps", "abs"}}};
}

std::optional<std::string> AvCameraSource::deviceName() {
    const std::optional<DeviceInput> found = input();
    if (!found) return std::nullopt;
    return found->url;
}

Result<DeviceState> AvCameraSource::start(FrameHandler onFrame, ErrorHandler onError) {
    stop();
    const std::optional<DeviceInput> found = input();
    // No device leaves reader_ empty and reports a state, not an error.
    if (!found) return DeviceState::none;
    auto opened = AvDeviceReader::open(*found, AVMEDIA_TYPE_VIDEO);
    if (!opened) return opened.error();
    reader_ = std::move(opened.value());
    reader_->start(
        [this, onFrame = std::move(onFrame)](const AVFrame& frame, double hostTime) {
            QImage image(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
            // An image that could not be allocated is null, and that frame is dropped.
            if (image.isNull()) return;
            // The cached context is reused while width, height and pixel format stay the same, and
            // rebuilt when they change.
            scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                           frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                           nullptr);
            if (scaler_ == nullptr) return;
            // BGRA bytes are how ARGB32 lies in memory on little-endian hosts, and camera frames
            // are opaque, so no premultiplying is needed.
            uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
            if (onFrame) onFrame({std::move(image), hostTime});
        },
        std::move(onError));
    return DeviceState::running;
}

void AvCameraSource::stop() {
    // The reader is joined first, so no frame callback still uses scaler_ when it is freed.
    if (reader_) reader_->stop();
    reader_.reset();
    sws_freeContext(scaler_);
    scaler_ = nullptr;
}

}  // namespace lumivid
