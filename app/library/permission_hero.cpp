#include "app/library/permission_hero.h"

namespace lumivid {

PermissionHero::PermissionHero(bool allowed, QWidget* parent) : QWidget(parent), allowed_(allowed) {}

void PermissionHero::setAllowed(bool allowed) {
    allowed_ = allowed;
    update();
}

void PermissionHero::paintEvent(QPaintEvent*) {}

}  // namespace lumivid
