#include "widgets/GradientHeader.h"

#include <QLinearGradient>
#include <QPainter>

namespace kavro::widgets {

GradientHeader::GradientHeader(const QString& caption, QColor from, QColor to, QWidget* parent)
    : QWidget(parent), caption_(caption), from_(from), to_(to) {}

void GradientHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, from_);
    gradient.setColorAt(1, to_);
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::white);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(contentsRect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

}  // namespace kavro::widgets
