#include "app/editor_window/editor_keys.h"

#include <QShortcut>
#include <QWidget>

#include <algorithm>

#include "app/editor/editor_model.h"
#include "app/polish/with_motion.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

// Where `shot` stands in the list, found by its key: the list is in time order, so where its
// start would go, else (a shot not as listed) a look at every shot.
std::optional<std::size_t> indexOfKey(const std::vector<Shot>& shots, const Shot& shot) {
    const auto place =
        std::partition_point(shots.begin(), shots.end(), [&](const Shot& s) { return s.start < shot.start; });
    if (place != shots.end() && place->key == shot.key) return std::size_t(place - shots.begin());
    const auto it = std::find_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.key == shot.key; });
    if (it == shots.end()) return std::nullopt;
    return std::size_t(it - shots.begin());
}

// Where the current shot stands in the list: the selection wins over the playhead. None when
// neither lies on a shot.
std::optional<std::size_t> currentIndex(const std::vector<Shot>& shots, const std::optional<Shot>& selected,
                                        double playhead) {
    if (selected) {
        if (const std::optional<std::size_t> index = indexOfKey(shots, *selected)) return index;
    }
    const std::optional<Shot> current = Storyboard::shot(playhead, shots);
    if (!current) return std::nullopt;
    return indexOfKey(shots, *current);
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
    bind(QKeySequence(Qt::Key_Up), Repeat::yes, [this, selectShot] {
        selectShot(previousShot(model_.shots(), model_.selectedShot(), model_.clock().time()));
    });
    bind(QKeySequence(Qt::Key_Down), Repeat::yes, [this, selectShot] {
        selectShot(nextShot(model_.shots(), model_.selectedShot(), model_.clock().time()));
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

std::optional<Shot> EditorKeys::previousShot(const std::vector<Shot>& shots, const std::optional<Shot>& selected,
                                             double playhead) {
    if (shots.empty()) return std::nullopt;
    const std::size_t index = currentIndex(shots, selected, playhead).value_or(0);
    return shots[index == 0 ? 0 : index - 1];
}

std::optional<Shot> EditorKeys::nextShot(const std::vector<Shot>& shots, const std::optional<Shot>& selected,
                                         double playhead) {
    if (shots.empty()) return std::nullopt;
    const auto index = currentIndex(shots, selected, playhead);
    if (!index) return shots.front();
    return shots[std::min(*index + 1, shots.size() - 1)];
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
