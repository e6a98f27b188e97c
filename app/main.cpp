#include <QApplication>
#include <QLabel>

// The application shell comes in a later step; until then it opens a window that says so.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumivid");
    QLabel placeholder("Lumivid — the recorder and editor are on their way.\n"
                       "The engine is being built first.");
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.resize(560, 240);
    placeholder.setWindowTitle("Lumivid");
    placeholder.show();
    return QApplication::exec();
}
