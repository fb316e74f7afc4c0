// Creator tables for tests: LOGBIN built through the creator's own cell
// rules, with the vocabulary shipped in data/logic.
#pragma once

#include "core/logic/Creator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dm::logic::test {

inline const VocabularyLists& shippedLists()
{
    static const VocabularyLists lists = [] {
        VocabularyLoad load = loadVocabulary(std::filesystem::path(DM_SOURCE_DIR) / "data");
        EXPECT_TRUE(load.unreadable.empty());
        return load.lists;
    }();
    return lists;
}

struct Tables {
    std::vector<uint8_t> bin = std::vector<uint8_t>(logbin::Size);
    Tables() { resetCreator(bin); }

    // Row `row` of a grid gets `cells` from column 0 on; rows are added as needed.
    Tables& row(Grid g, int rule, int row, const std::vector<std::string>& cells)
    {
        while (rowCount(bin, g, rule) <= row)
            EXPECT_TRUE(insertRow(bin, g, rule, rowCount(bin, g, rule) - 1));
        for (std::size_t c = 0; c < cells.size(); ++c)
            EXPECT_FALSE(setCell(bin, g, rule, row, static_cast<int>(c), cells[c], shippedLists())) << cells[c];
        return *this;
    }
    Tables& rules(int n)
    {
        while (ruleCount(bin) < n)
            insertRule(bin, ruleCount(bin) - 1);
        return *this;
    }
    std::string script() const { return generateScript(bin, shippedLists()).text; }
};

} // namespace dm::logic::test
