/*
 * Keeps the platform's answer to whether the screen may be recorded in an optional filled on first
 * use. refreshScreenAccess asks again and stores the answer through setHasScreenAccess, which
 * announces only real changes.
 */
#include "app/library_model/screen_access_model.h"

#include <utility>

#include "platform/screen/screen_access.h"

namespace lumivid {

ScreenAccessModel::ScreenAccessModel(std::shared_ptr<ScreenAccess> access, QObject* parent)
    : QObject(parent), access_(std::move(access)) {}

bool ScreenAccessModel::hasScreenAccess() const {
    // The first question probes the platform once, or counts as false without a probe. That fill
    // emits nothing, and later calls reuse it until a refresh stores a new answer.
    if (!hasScreenAccess_) hasScreenAccess_ = access_ && access_->preflight();
    return *hasScreenAccess_;
}

bool ScreenAccessModel::tellsPointer() const { return hasScreenAccess() && access_->tellsPointer(); }

ScreenAccessModel::~ScreenAccessModel() = default;

void ScreenAccessModel::setHasScreenAccess(bool allowed) {
    if (hasScreenAccess_ && *hasScreenAccess_ == allowed) {
        return;
    }
    hasScreenAccess_ = allowed;
    emit hasScreenAccessChanged(allowed);
}

void ScreenAccessModel::refreshScreenAccess() {
    if (access_) {
        setHasScreenAccess(access_->preflight());
    }
}

void ScreenAccessModel::requestScreenAccess() {
    if (access_) {
        access_->request();
    }
}

}  // namespace lumivid
