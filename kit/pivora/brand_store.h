#pragma once

#include <QColor>
#include <QList>

namespace pivora {

// The kit's brand colours: two copies of the palette's accent colour until the application
// gives its own.
class BrandStore {
public:
    BrandStore() = delete;

    static QList<QColor>& colors();
    // Two or more colours are kept as given, one is used twice, none leaves the colours as they are.
    static void keep(const QList<QColor>& given);
};

}  // namespace pivora
