#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "platform/desktop/file_manager.h"

namespace lumivid {

// Remembers what it was asked to show or open. Answers every request through the event loop,
// as the desktop's file manager and opener do, so callers meet the real ordering; `failure`
// makes every request fail.
class FakeFileManager final : public FileManager {
public:
    void showItem(const std::filesystem::path& path, Done done) override {
        shown.push_back(path);
        answerLater(std::move(done));
    }
    void openFolder(const std::filesystem::path& path, Done done) override {
        opened.push_back(path);
        answerLater(std::move(done));
    }

    std::vector<std::filesystem::path> shown;
    std::vector<std::filesystem::path> opened;
    std::optional<Error> failure;

private:
    void answerLater(Done done) {
        Status status = failure ? Status(*failure) : success();
        QMetaObject::invokeMethod(
            answers_.get(), [done = std::move(done), status = std::move(status)] { done(status); },
            Qt::QueuedConnection);
    }

    // Answers still on their way are dropped with the fake, as the real one drops them.
    std::unique_ptr<QObject> answers_ = std::make_unique<QObject>();
};

}  // namespace lumivid
