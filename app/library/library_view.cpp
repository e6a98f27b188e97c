#include "app/library/library_view.h"

#include "app/library/library.h"

namespace lumivid {

LibraryView::LibraryView(Library& library, QWidget* parent) : QWidget(parent), library_(library) {}

LibraryView::~LibraryView() = default;

}  // namespace lumivid
