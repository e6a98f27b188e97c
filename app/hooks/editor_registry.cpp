/*
 * Keeps one process-wide weak pointer to the model stored last; current() gives null once that
 * object is destroyed.
 */
#include "app/hooks/editor_registry.h"

#include <QPointer>

namespace lumivid {

namespace {

QPointer<QObject>& newest() {
    static QPointer<QObject> model;
    return model;
}

}  // namespace

QObject* EditorRegistry::current() { return newest().data(); }

void EditorRegistry::store(QObject* model) { newest() = model; }

}  // namespace lumivid
