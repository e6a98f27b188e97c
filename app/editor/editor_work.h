#pragma once

#include <functional>
#include <memory>

namespace lumivid {

// The editor's kinds of work that run off the main thread.
enum class EditorJob {
    composition,   // building the playable composition after a change of the timeline
    thumbnails,    // a batch of storyboard thumbnails
    lookPreviews,  // the frame under the playhead drawn with every Look
    look,          // the preview's renderer of a new look (the pointer's path smoothed again)
    projectFile,   // reading the reel's project file for a change another program made
};

// Where the editor's background work runs. A job runs off the main thread and returns what is
// to happen with its result on the main thread; the runner hands that back. The editor model
// checks, in what the job returns, that it is still there and still wants the result, so a
// runner only has to run the two halves in order. Tests run them at once, or hold them and
// release them in any order.
class EditorWork {
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery()>;

    EditorWork() = default;
    EditorWork(const EditorWork&) = delete;
    EditorWork& operator=(const EditorWork&) = delete;
    virtual ~EditorWork() = default;

    virtual void start(EditorJob kind, Job job) = 0;

    // Qt's shared thread pool, whose running work the application waits for as it ends;
    // deliveries travel through the main thread's event queue.
    static std::shared_ptr<EditorWork> pool();
};

}  // namespace lumivid
