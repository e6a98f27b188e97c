#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/theme/chip_row.h"

namespace lumivid {

// A ChipRow over options of any type that can be compared: the caller gives the options, how
// each reads and, optionally, the anchor name of each; picks come back as options.
template <typename Option>
class ChipRowOf : public ChipRow {
public:
    using Label = std::function<QString(const Option&)>;
    using Anchor = std::function<QString(const Option&)>;
    using Pick = std::function<void(const Option&)>;

    explicit ChipRowOf(QWidget* parent = nullptr) : ChipRow(parent) {
        QObject::connect(this, &ChipRow::picked, this, [this](int index) {
            if (pick_ && index >= 0 && index < int(options_.size())) {
                pick_(options_[std::size_t(index)]);
            }
        });
    }

    void setOptions(std::vector<Option> options, const Label& label, const Anchor& anchor = {}) {
        options_ = std::move(options);
        QStringList labels;
        QStringList anchors;
        for (const Option& option : options_) {
            labels << label(option);
            anchors << (anchor ? anchor(option) : QString());
        }
        ChipRow::setOptions(labels, anchors);
    }

    void setSelected(const std::optional<Option>& selected) {
        std::optional<int> index;
        if (selected) {
            const auto it = std::find(options_.begin(), options_.end(), *selected);
            if (it != options_.end()) {
                index = int(it - options_.begin());
            }
        }
        setSelectedIndex(index);
    }

    void onPick(Pick pick) { pick_ = std::move(pick); }
    const std::vector<Option>& options() const { return options_; }

private:
    std::vector<Option> options_;
    Pick pick_;
};

}  // namespace lumivid
