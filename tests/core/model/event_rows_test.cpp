#include "core/model/event_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivid {
namespace {

using Lists = std::vector<std::vector<double>>;

// Rows are kept as they came, whatever their lengths and wherever a row of another length than
// the usual three first appears.
TEST(EventRows, KeepsEveryRowWithItsLength) {
    const struct {
        const char* name;
        Lists rows;
    } cases[] = {
        {"none", {}},
        {"well-formed", {{0, 0.5, 0.5}, {0.016, 0.51, 0.5}}},
        {"short and empty rows first", {{2.0}, {}, {1, 2, 3}}},
        {"a long row after well-formed ones", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}}},
        {"a short row last", {{1, 2, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventRows rows;
        for (const auto& row : c.rows) rows.push_back(row);
        ASSERT_EQ(rows.size(), c.rows.size());
        EXPECT_EQ(rows.empty(), c.rows.empty());
        std::size_t i = 0;
        for (const EventRows::Row row : rows) {
            EXPECT_EQ(Lists::value_type(row.begin(), row.end()), c.rows[i]) << "row " << i;
            ++i;
        }
        EXPECT_EQ(rows, EventRows(c.rows));
    }
}

// The same numbers split into rows differently are different rows.
TEST(EventRows, RowsWithTheSameNumbersSplitDifferentlyDiffer) {
    const struct {
        Lists a;
        Lists b;
    } cases[] = {
        {{{1, 2}, {3}}, {{1}, {2, 3}}},
        {{{1, 2, 3}}, {{1, 2, 3}, {}}},
        {{{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3, 4, 5, 6}}},
    };
    for (const auto& c : cases) {
        EXPECT_NE(EventRows(c.a), EventRows(c.b)) << EventRows(c.a) << " against " << EventRows(c.b);
    }
}

}  // namespace
}  // namespace lumivid
