#pragma once

#include <QDateTime>
#include <QString>

namespace pivora {

// "now", "5 minutes ago", "1 hour ago", "yesterday", "3 days ago": how long before `now` the
// moment `then` was, in words.
QString relativeTime(const QDateTime& then, const QDateTime& now);

}  // namespace pivora
