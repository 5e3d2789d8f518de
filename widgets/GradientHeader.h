// A header strip across the top of a window: a caption in white on a
// horizontal gradient between two colours. The gradient fills the whole
// strip; the caption starts 8 pixels inside the contents rectangle, so
// contents margins move it further in.
#pragma once

#include <QColor>
#include <QWidget>

namespace kavro::widgets {

class GradientHeader : public QWidget {
    Q_OBJECT
public:
    GradientHeader(const QString& caption, QColor from, QColor to, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    QColor startColor() const { return from_; }
    QColor endColor() const { return to_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QColor from_;
    QColor to_;
};

}  // namespace kavro::widgets
