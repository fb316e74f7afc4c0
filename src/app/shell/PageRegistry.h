// The window's pages, in navigation order. The shell builds its navigation
// list and its stack of pages from this list alone; a new page is one entry
// here and its page class.
#pragma once

#include "app/shell/Page.h"

#include "core/config/Configuration.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace dm::app {

struct PageEntry {
    std::string_view id;       // stable English name ("connection", "status.inputs")
    std::string_view group;    // the navigation group it belongs to
    std::string_view titleKey; // its title in the navigation list
    std::string_view icon;     // resource path of its navigation icon; empty: none
    std::vector<Sec> sections; // the configuration sections it edits
    // Makes the page. It connects itself to what it needs of the context.
    std::function<Page*(PageContext&)> create;
};

// A navigation group: its heading's title; none (empty) for a group of one
// page shown on its own.
struct PageGroup {
    std::string_view id;
    std::string_view titleKey;
};

std::span<const PageEntry> pageRegistry();
// The group of this id; nullptr when there is none.
const PageGroup* findPageGroup(std::string_view id);
// The entry of this id; nullptr when there is none.
const PageEntry* findPage(std::string_view id);

} // namespace dm::app
