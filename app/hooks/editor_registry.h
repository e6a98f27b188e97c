#pragma once

#include <QObject>

namespace lumivid {

// How the automation hooks reach the editor the application opened: a weak reference to the
// newest editor model. The shell's editor session stores each model here as it makes it, so the
// newest one wins; the reference does not keep a model alive and reads as empty once the model
// is gone. The hooks only read it. Main thread only.
//
// The editor model is a QObject; it is held as one here so that this registry does not depend
// on the editor's code.
class EditorRegistry {
public:
    EditorRegistry() = delete;

    // The newest editor model still alive, or null.
    static QObject* current();
    // current() as the editor model's own type (a Q_OBJECT class), or null.
    template <typename Model>
    static Model* currentAs() {
        return qobject_cast<Model*>(current());
    }

    // Called by the shell as it makes each editor model.
    static void store(QObject* model);
};

}  // namespace lumivid
