#pragma once

#include <memory>
#include <optional>

#include <QObject>

namespace lumivid {

class ScreenAccess;

// Whether the screen may be recorded, as the recorder, the library window's banner, the
// permission sheet, Settings and the welcome tour show it: the platform's answer, kept and
// announced when it changes. Asked again on demand (each activation of the application).
class ScreenAccessModel : public QObject {
    Q_OBJECT

public:
    // Without a probe the screen counts as not allowed. The platform is asked at the first
    // question, not before: a run that never shows the recorder (the headless render) asks the
    // desktop nothing.
    explicit ScreenAccessModel(std::shared_ptr<ScreenAccess> access, QObject* parent = nullptr);
    ~ScreenAccessModel() override;

    bool hasScreenAccess() const;
    // Whether a recording learns where the pointer is and where clicks land (ScreenAccess::
    // tellsPointer), once the screen may be recorded at all.
    bool tellsPointer() const;
    void setHasScreenAccess(bool allowed);
    // Asks the platform's probe again and stores its answer.
    void refreshScreenAccess();
    // The platform's own request (nothing to prompt for on X11: it probes once more). The
    // stored answer is left to the next refresh, as a prompt's answer comes later.
    void requestScreenAccess();

signals:
    void hasScreenAccessChanged(bool allowed);

private:
    std::shared_ptr<ScreenAccess> access_;
    // None until the platform was first asked.
    mutable std::optional<bool> hasScreenAccess_;
};

}  // namespace lumivid
