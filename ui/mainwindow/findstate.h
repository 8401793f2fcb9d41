// What the main window keeps while the section tree is filtered by a query.
#pragma once

#include <cstdint>
#include <vector>

class QTreeWidgetItem;

namespace keyvale {

struct FindState {
    bool filtering = false;
    // By table position: the section's node (nullptr when the tree shows none),
    // whether it was expanded before the filter, and what the filter did to it.
    std::vector<QTreeWidgetItem*> nodes;
    std::vector<char> wasExpanded;
    std::vector<char> hidden;
    std::vector<char> bold;
    QTreeWidgetItem* selectedBefore = nullptr;
    std::vector<std::int32_t> matches; // ids, in tree order
};

} // namespace keyvale
