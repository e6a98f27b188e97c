#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "platform/desktop/file_chooser.h"

namespace lumivid {

// Remembers what it was asked and stays open until the test answers, as a chooser the user
// takes their time over. The answer comes through the event loop, as the desktop's does;
// dropping what open() gave closes the chooser unanswered.
class FakeFileChooser final : public FileChooser {
public:
    std::unique_ptr<Shown> open(const FileChooserRequest& request, Answered answered) override {
        asked.push_back(request);
        auto chooser = std::make_shared<OnScreen>();
        chooser->answered = std::move(answered);
        onScreen_ = chooser;
        return std::make_unique<FakeShown>(chooser, closed_);
    }

    // A chooser is up.
    bool isOpen() const {
        const std::shared_ptr<OnScreen> chooser = onScreen_.lock();
        return chooser && chooser->open;
    }

    // The user ends the chooser that is up.
    void answer(FileChooserAnswer answer) {
        std::weak_ptr<OnScreen> ending = onScreen_;
        QMetaObject::invokeMethod(
            answers_.get(),
            [ending, answer = std::move(answer)] {
                const std::shared_ptr<OnScreen> chooser = ending.lock();
                if (!chooser || !chooser->open) return;
                chooser->open = false;
                const Answered answered = std::move(chooser->answered);
                if (answered) answered(answer);
            },
            Qt::QueuedConnection);
    }

    std::vector<FileChooserRequest> asked;
    // Choosers dropped by their caller while still up.
    int closedUnanswered() const { return *closed_; }

private:
    struct OnScreen {
        bool open = true;
        Answered answered;
    };

    class FakeShown final : public Shown {
    public:
        FakeShown(std::shared_ptr<OnScreen> chooser, std::shared_ptr<int> closed)
            : chooser_(std::move(chooser)), closed_(std::move(closed)) {}
        ~FakeShown() override {
            if (!chooser_->open) return;
            chooser_->open = false;
            chooser_->answered = {};
            ++*closed_;
        }
        FakeShown(const FakeShown&) = delete;
        FakeShown& operator=(const FakeShown&) = delete;
        FakeShown(FakeShown&&) = delete;
        FakeShown& operator=(FakeShown&&) = delete;

    private:
        std::shared_ptr<OnScreen> chooser_;
        // Shared, as a chooser may be dropped after the fake.
        std::shared_ptr<int> closed_;
    };

    std::weak_ptr<OnScreen> onScreen_;
    std::shared_ptr<int> closed_ = std::make_shared<int>(0);
    // Answers still on their way are dropped with the fake.
    std::unique_ptr<QObject> answers_ = std::make_unique<QObject>();
};

}  // namespace lumivid
