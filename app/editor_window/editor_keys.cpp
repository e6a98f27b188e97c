#include "app/editor_window/editor_keys.h"

#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/polish/with_motion.h"
#include "core/shots/shot.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

// Where the current shot stands in the model's shots: the selection wins over the playhead.
// None when neither lies on a shot.
std::optional<std::size_t> currentShotIndex(const EditorModel& model) {
    if (const std::optional<Shot> selected = model.selectedShot()) {
        if (const std::optional<std::size_t> index = model.shotIndex(selected->key)) return index;
    }
    const std::optional<Shot> current = Storyboard::shot(model.clock().time(), model.shots());
    if (!current) return std::nullopt;
    return model.shotIndex(current->key);
}

}  // namespace

EditorKeys::EditorKeys(EditorModel& model, Actions actions, QWidget* host)
    : QObject(host), model_(model), actions_(std::move(actions)), host_(host) {
    bind(QKeySequence(Qt::Key_Space), Repeat::no, [this] { model_.togglePlay(); });
    bind(QKeySequence(Qt::Key_Left), Repeat::yes, [this] { seekBy(-frameStep); });
    bind(QKeySequence(Qt::Key_Right), Repeat::yes, [this] { seekBy(frameStep); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Left), Repeat::yes, [this] { seekBy(-longStep); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Right), Repeat::yes, [this] { seekBy(longStep); });
    const auto selectShot = [this](const std::optional<Shot>& shot) {
        if (!shot) return;
        withMotion([&] { model_.select(shot, true); });
    };
    // Up and Down go to the shot before or after the current one, held to the list's ends; from
    // no current shot, to the first.
    bind(QKeySequence(Qt::Key_Up), Repeat::yes, [this, selectShot] {
        const std::vector<Shot>& shots = model_.shots();
        if (shots.empty()) return;
        const std::size_t index = currentShotIndex(model_).value_or(0);
        selectShot(shots[index == 0 ? 0 : index - 1]);
    });
    bind(QKeySequence(Qt::Key_Down), Repeat::yes, [this, selectShot] {
        const std::vector<Shot>& shots = model_.shots();
        if (shots.empty()) return;
        const std::optional<std::size_t> index = currentShotIndex(model_);
        selectShot(index ? shots[std::min(*index + 1, shots.size() - 1)] : shots.front());
    });
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (std::size_t i = 0; i < kPanelSections.size(); ++i) {
        bind(QKeySequence(Qt::CTRL | digits[i]), Repeat::no, [this, section = kPanelSections[i]] {
            if (actions_.section) actions_.section(section);
        });
    }
    // Holding a command key down must not flip the shot back and forth.
    bind(QKeySequence(Qt::Key_Z), Repeat::no, [this] { model_.toggleZoom(); });
    bind(QKeySequence(Qt::Key_S), Repeat::no, [this] { model_.cycleSpeed(); });
    bind(QKeySequence(Qt::Key_B), Repeat::no, [this] { model_.splitAtPlayhead(); });
    bind(QKeySequence(Qt::Key_C), Repeat::no, [this] { model_.cutShot(); });
    bind(QKeySequence(Qt::Key_Backspace), Repeat::no, [this] { cutSelected(); });
    // On a PC keyboard Delete is where a hand goes to remove the thing picked.
    bind(QKeySequence(Qt::Key_Delete), Repeat::no, [this] { cutSelected(); });
    bind(QKeySequence(Qt::Key_Escape), Repeat::no, [this] { withMotion([&] { model_.select(std::nullopt, false); }); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), Repeat::yes, [this] { model_.undo(); });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Repeat::yes, [this] { model_.redo(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), Repeat::no, [this] {
        if (actions_.library) actions_.library();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_E), Repeat::no, [this] {
        if (actions_.render) actions_.render();
    });
}

void EditorKeys::bind(const QKeySequence& keys, Repeat repeat, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, host_);
    // The whole window, not only the widget with the focus: after the library hands the window
    // over, nothing inside the editor may have the focus yet.
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(repeat == Repeat::yes);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
}

void EditorKeys::seekBy(double seconds) { model_.seek(model_.clock().time() + seconds); }

void EditorKeys::cutSelected() {
    // Unlike c, Backspace and Delete act on the selected shot only: with nothing selected it does nothing.
    if (!model_.selectedShot()) return;
    model_.cutShot();
}

}  // namespace lumivid
