#include "app/library/library.h"

namespace lumivid {

void Library::registerRecording(const Folder&, const QString&, bool, double, bool, Registered done) {
    if (done) {
        done(std::nullopt);
    }
}
void Library::importVideo(QWidget*) {}
void Library::importVideo(const std::filesystem::path&) {}
void Library::rename(const Project&, const QString&) {}
bool Library::update(const Project&) { return false; }
void Library::trash(const Project&) {}
void Library::recover(std::vector<Folder>) {}

}  // namespace lumivid
