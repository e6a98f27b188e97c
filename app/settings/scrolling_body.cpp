/*
 * scrollingBody fills a page with a margin-free layout holding a frameless, transparent scroll
 * area, and returns the resizable body widget inside it. bodyOf finds that body again by the
 * scroll area's object name among the page's direct children.
 */
#include "app/settings/scrolling_body.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace lumivid {

QWidget* scrollingBody(QWidget* page) {
    auto* frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* view = new QScrollArea(page);
    // The name bodyOf searches for; looking at direct children only means a scroll area nested
    // deeper in the page is not found by mistake.
    view->setObjectName(QStringLiteral("scrollingBody"));
    view->setFrameShape(QFrame::NoFrame);
    // The controls inside take the keyboard; the view only follows them.
    view->setFocusPolicy(Qt::NoFocus);
    view->setWidgetResizable(true);
    // The body is resizable and its width follows the view, so only vertical scrolling is ever
    // needed.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(view);
    view->setWidget(body);
    // After setWidget(), which fills the widget's background by default.
    body->setAutoFillBackground(false);
    frame->addWidget(view);
    return body;
}

QWidget* bodyOf(const QWidget* page) {
    const auto* view = page != nullptr ? page->findChild<QScrollArea*>(QStringLiteral("scrollingBody"),
                                                                       Qt::FindDirectChildrenOnly)
                                       : nullptr;
    return view != nullptr ? view->widget() : nullptr;
}

}  // namespace lumivid
