/*
 * Keeps the card table's rule that the section at position i has id i + 1. New sections are
 * appended with the next id. Deleting a section renumbers every later section and the parents that
 * pointed at moved sections. Lookups by id or row index share one template for the const and
 * mutable overloads, and return nullptr when out of range. Subsections are found by scanning later
 * positions for a matching parent, and deleteBranch refuses a section that has any. deleteRow
 * never removes a card's only row.
 */
#include "cardstore/cardtable.h"

namespace keyvale {

namespace {

// One body for the const and the mutable lookups.
template <typename Table> auto* sectionOf(Table& karts, std::int64_t id) {
    // validId rejects 0, negative ids and ids past the size before the subtraction, so the index
    // never wraps; id 1 maps to position 0.
    return validId(karts, id) ? &karts[static_cast<std::size_t>(id - 1)] : nullptr;
}

template <typename Section> auto* rowOf(Section& section, std::int64_t index) {
    // The sign check runs before the unsigned cast, so -1 fails instead of becoming a huge index.
    return index >= 0 && static_cast<std::uint64_t>(index) < section.rows.size()
               ? &section.rows[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

std::int32_t appendSection(karts_t& karts, std::int32_t parent) {
    tkart k;
    // The new section goes last, so its id is the new size: with 3 sections it gets 4.
    k.id = static_cast<std::int32_t>(karts.size() + 1);
    k.parent = parent;
    k.name = kNewSectionName;
    k.rows.resize(1);
    karts.push_back(std::move(k));
    // The id is read from the stored copy, because k has been moved from.
    return karts.back().id;
}

tkart* findSection(karts_t& karts, std::int64_t id) {
    return sectionOf(karts, id);
}

const tkart* findSection(const karts_t& karts, std::int64_t id) {
    return sectionOf(karts, id);
}

std::int32_t addSection(karts_t& karts, std::int64_t chosen, SectionPlace place) {
    std::int32_t parent = 0;
    if (chosen != 0) {
        const tkart* at = findSection(karts, chosen);
        if (!at) return 0;
        if (place == SectionPlace::Under)
            parent = at->id;
        else if (at->id != 1)
            parent = at->parent;
    }
    return appendSection(karts, parent);
}

void deleteSection(karts_t& karts, std::size_t pos) {
    if (pos >= karts.size()) return;
    // Taken before the erase: position 2 removes id 3.
    const auto removedId = static_cast<std::int64_t>(pos) + 1;
    karts.erase(karts.begin() + static_cast<std::ptrdiff_t>(pos));
    // A parent that named a moved section moves with it. Only parents that
    // stand before their child are followed, as a forward scan would find them.
    for (std::size_t i = pos; i < karts.size(); ++i) {
        tkart& k = karts[i];
        // After id 3 is removed, old id 5 with parent 4 becomes id 4 with parent 3, and a parent
        // of 2 is left as it is.
        if (k.parent > removedId && k.parent < k.id) --k.parent;
        --k.id;
    }
}

bool hasSubsections(const karts_t& karts, std::int64_t id) {
    if (!validId(karts, id)) return false;
    // Section id sits at position id - 1, so position id is the first later section.
    for (auto k = karts.begin() + static_cast<std::ptrdiff_t>(id); k != karts.end(); ++k)
        if (k->parent == id) return true;
    return false;
}

bool deleteBranch(karts_t& karts, std::int64_t id) {
    if (!validId(karts, id) || hasSubsections(karts, id)) return false;
    deleteSection(karts, static_cast<std::size_t>(id - 1));
    return true;
}

tzapkart* findRow(tkart& section, std::int64_t index) {
    return rowOf(section, index);
}

const tzapkart* findRow(const tkart& section, std::int64_t index) {
    return rowOf(section, index);
}

std::size_t appendRow(tkart& section) {
    section.rows.emplace_back();
    return section.rows.size() - 1;
}

void growRows(tkart& section, std::size_t count) {
    if (section.rows.size() < count) section.rows.resize(count);
}

RowDeletion deleteRow(tkart& section, std::int64_t index) {
    tzapkart* row = findRow(section, index);
    if (!row) return RowDeletion::None;
    // The only row is cleared, not erased; attr keeps its bits.
    if (section.rows.size() == 1) {
        row->field.clear();
        row->value.clear();
        return RowDeletion::Emptied;
    }
    // findRow has already shown that index is in range, so this erase is in bounds.
    section.rows.erase(section.rows.begin() + static_cast<std::ptrdiff_t>(index));
    return RowDeletion::Removed;
}

std::size_t putPassword(tkart& section, std::int64_t current, std::string password) {
    tzapkart* row = findRow(section, current);
    // This index is used only when row was found; a missing or negative index takes the new-row
    // branch.
    std::size_t index = static_cast<std::size_t>(current);
    if (!row || !row->value.empty()) {
        index = appendRow(section);
        // The pointer is taken again after appendRow, since emplace_back may reallocate rows.
        row = &section.rows[index];
        row->field = kPasswordCaption;
    }
    row->value = std::move(password);
    // The OR keeps other bits of a reused row, such as the hyperlink flag.
    row->attr |= kAttrHidden;
    return index;
}

} // namespace keyvale
