#include "app/shell/placeholder_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumivid {

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Lumivid"));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral("Lumivid — the recorder and editor are on their way.\n"
                                              "The engine is being built first."),
                               this);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    setMinimumSize(1100, 700);
    resize(1320, 840);
}

}  // namespace lumivid
