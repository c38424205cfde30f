/*
 * Fills an otherwise empty page with one centred caption and gives it the object name by which it
 * can be found.
 */
#include "tavix/ui/page_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavix::ui {

PagePlaceholder::PagePlaceholder(const QString& page_name, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(page_name);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace tavix::ui
