#include "app/editor/editor_work.h"

#include <QThreadPool>

#include "app/polish/background.h"
#include "core/common/thread_handover.h"

namespace lumivid {

namespace {

class PoolWork final : public EditorWork {
public:
    void start(EditorJob kind, Job job) override {
        // A new timeline is what the user waits for; pictures fill in around it.
        const int priority = kind == EditorJob::composition ? 2 : kind == EditorJob::lookPreviews ? 1 : 0;
        startOnPool(
            *QThreadPool::globalInstance(),
            [job = std::move(job), left = std::make_shared<const DisposableWork::Left>()] {
                // Every job of the editor only reads and draws: the end of the process does not
                // wait for one still decoding (a giant movie's picture cannot be stopped).
                Delivery delivery;
                {
                    const DisposableWork::Running picture;
                    delivery = job();
                }
                if (delivery) callOnMainThread(std::move(delivery));
            },
            priority);
    }
};

}  // namespace

std::shared_ptr<EditorWork> EditorWork::pool() {
    static const std::shared_ptr<EditorWork> shared = std::make_shared<PoolWork>();
    return shared;
}

}  // namespace lumivid
