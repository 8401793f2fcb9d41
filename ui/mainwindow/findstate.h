// What the main window keeps while the section tree is filtered by a query.
#pragma once

#include "cardstore/search.h"

#include <QMetaObject>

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
    // The texts folded once when the filter starts. Only the selected section
    // can change while the tree is filtered, so every section selected since
    // the last key is folded again before the next search.
    SearchIndex index;
    std::vector<std::int32_t> touched;
    QMetaObject::Connection touching;
};

} // namespace keyvale
