/*
 * Keeps the change log beside the pages: each change is logged unless it undoes one already
 * logged, and past kMostChangesLogged the log is dropped for a whole rewrite.
 */
#include "jet/write/PageSet.h"

#include <iterator>

namespace jet {

bool PageSet::insert(uint32_t page) {
    if (!pages_.insert(page).second) return false;
    // Re-adding a page logged as removed only cancels that entry, since the map on disk already
    // lists it.
    if (!whole_ && removed_.erase(page) == 0) {
        added_.insert(page);
        logged();
    }
    return true;
}

bool PageSet::erase(uint32_t page) {
    if (pages_.erase(page) == 0) return false;
    if (!whole_ && added_.erase(page) == 0) {
        removed_.insert(page);
        logged();
    }
    return true;
}

PageSet::const_iterator PageSet::erase(const_iterator at) {
    const uint32_t page = *at;
    // The next iterator is taken before the erase invalidates `at`.
    auto next = std::next(at);
    erase(page);
    return next;
}

void PageSet::clear() {
    pages_.clear();
    added_.clear();
    removed_.clear();
    whole_ = true;
}

void PageSet::markWritten() {
    added_.clear();
    removed_.clear();
    whole_ = false;
}

void PageSet::logged() {
    if (added_.size() + removed_.size() <= kMostChangesLogged) return;
    added_.clear();
    removed_.clear();
    whole_ = true;
}

}  // namespace jet
