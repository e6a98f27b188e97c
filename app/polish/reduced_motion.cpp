#include "app/polish/reduced_motion.h"

#include <QByteArray>
#include <QtGlobal>

namespace lumivid {

bool reducedMotion() {
    return qgetenv("LUMIVID_REDUCED_MOTION") == "1";
}

}  // namespace lumivid
