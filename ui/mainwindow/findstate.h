// What the main window keeps while the section tree is filtered by a query.
#pragma once

#include "cardstore/search.h"

#include <QMetaObject>

#include <cstdint>
#include <vector>

namespace keyvale {

struct FindState {
    bool filtering = false;
    // By table position: whether the section's node was expanded before the
    // filter, and what the filter did to it.
    std::vector<char> wasExpanded;
    std::vector<char> hidden;
    std::vector<char> bold;
    int selectedBefore = 0;            // the id of the node selected before the filter
    std::vector<std::int32_t> matches; // ids, in tree order
    // The texts folded once when the filter starts. Only the selected section
    // can change while the tree is filtered, so every section selected since
    // the last key is folded again before the next search.
    SearchIndex index;
    std::vector<std::int32_t> touched;
    QMetaObject::Connection touching;
};

} // namespace keyvale
