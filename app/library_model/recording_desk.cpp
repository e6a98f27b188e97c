/*
 * Replaces the facts, and signals changed only when they differ.
 */
#include "app/library_model/recording_desk.h"

namespace lumivid {

void RecordingDesk::setFacts(const Facts& facts) {
    if (facts == facts_) return;
    facts_ = facts;
    emit changed();
}

}  // namespace lumivid
