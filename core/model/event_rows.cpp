#include "core/model/event_rows.h"

#include <algorithm>
#include <ostream>

namespace lumivid {

EventRows::EventRows(std::initializer_list<std::initializer_list<double>> rows) {
    for (const auto& row : rows) push_back(row);
}

EventRows::EventRows(const std::vector<std::vector<double>>& rows) {
    for (const auto& row : rows) push_back(Row(row));
}

void EventRows::push_back(Row row) {
    if (ends_.empty() && row.size() != kWidth) {
        // The first row of another length: from here on every row's end is written down.
        ends_.reserve(count_ + 1);
        for (std::size_t i = 1; i <= count_; ++i) ends_.push_back(i * kWidth);
    }
    values_.insert(values_.end(), row.begin(), row.end());
    if (!ends_.empty() || row.size() != kWidth) ends_.push_back(values_.size());
    ++count_;
}

void EventRows::clear() {
    values_.clear();
    ends_.clear();
    count_ = 0;
}

bool operator==(const EventRows& a, const EventRows& b) {
    if (a.count_ != b.count_ || a.values_ != b.values_) return false;
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](EventRows::Row x, EventRows::Row y) { return x.size() == y.size(); });
}

std::ostream& operator<<(std::ostream& out, const EventRows& rows) {
    out << '[';
    const char* rowSeparator = "";
    for (const EventRows::Row row : rows) {
        out << rowSeparator << '[';
        const char* separator = "";
        for (const double value : row) {
            out << separator << value;
            separator = ", ";
        }
        out << ']';
        rowSeparator = ", ";
    }
    return out << ']';
}

}  // namespace lumivid
