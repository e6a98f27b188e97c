#pragma once

#include <QObject>

namespace lumivid {

// How the automation hooks reach the editor the application opened: a weak reference to the
// newest editor model. Every editor model stores itself here while it is being set up, so the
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

    // Called by each editor model as it is created.
    static void store(QObject* model);
};

}  // namespace lumivid
