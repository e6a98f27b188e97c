#include "app/settings/path_display.h"

namespace lumivid {

QString abbreviatedPath(const QString& path, const QString& home) {
    QString base = home;
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    // An unknown or root home folder would turn every path into "~…".
    if (base.isEmpty() || base == u"/") return path;
    if (path == base) return QStringLiteral("~");
    if (path.startsWith(base + u'/')) return u'~' + path.mid(base.size());
    return path;
}

}  // namespace lumivid
