#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace manager {

namespace {

struct Palette {
    QColor ink, paper, folder, accent, danger;
};

QColor Mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// Outlines in the palette's text colour and pages in its base colour, so the pictures
// stand out from the toolbar in light and dark themes alike; the signal colours are
// lightened on a dark toolbar.
Palette ColoursFor(bool enabled, const QPalette& palette) {
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const QColor ground = palette.color(group, QPalette::Button);
    const QColor ink = palette.color(group, QPalette::ButtonText);
    const QColor paper = Mix(palette.color(group, QPalette::Base), ground, 0.15);
    const bool dark = ground.lightnessF() < 0.5;
    if (!enabled) {
        // Disabled pictures: flat, between ground and text, so a locked toolbar reads
        // as locked.
        const QColor grey = Mix(ground, ink, 0.45);
        return {ink, paper, Mix(ground, ink, 0.3), grey, grey};
    }
    const QColor folder(230, 180, 60);
    const QColor accent = dark ? QColor(90, 200, 110) : QColor(40, 140, 60);
    const QColor danger = dark ? QColor(240, 90, 90) : QColor(200, 40, 40);
    return {ink, paper, folder, accent, danger};
}

void Page(QPainter& p, const Palette& c) {
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(c.ink, 1.5));
    p.setBrush(c.paper);
    p.drawPath(page);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void Folder(QPainter& p, const Palette& c) {
    p.setPen(QPen(c.ink, 1.5));
    p.setBrush(c.folder);
    QPainterPath f;
    f.moveTo(3, 9);
    f.lineTo(11, 9);
    f.lineTo(14, 12);
    f.lineTo(29, 12);
    f.lineTo(29, 27);
    f.lineTo(3, 27);
    f.closeSubpath();
    p.drawPath(f);
}

void Plus(QPainter& p, const QColor& colour, QPointF centre, double r) {
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(r, 0), centre + QPointF(r, 0));
    p.drawLine(centre - QPointF(0, r), centre + QPointF(0, r));
}

void Cross(QPainter& p, const QColor& colour, QPointF centre, double r) {
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(r, r), centre + QPointF(r, r));
    p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

void Arrow(QPainter& p, const QColor& colour, QPointF from, QPointF to) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const QPointF side(-d.y() * 0.35, d.x() * 0.35);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({to + d * 0.15, to - d * 0.25 + side, to - d * 0.25 - side}));
}

void Draw(QPainter& p, int index, const Palette& c) {
    switch (index) {
    case 0: // New: a blank page with a plus
        Page(p, c);
        Plus(p, c.accent, QPointF(16.5, 19), 5);
        break;
    case 1: // Open: a folder with an arrow out of it
        Folder(p, c);
        Arrow(p, c.accent, QPointF(16, 24), QPointF(16, 10));
        break;
    case 2: // Close: a folder with a cross
        Folder(p, c);
        Cross(p, c.danger, QPointF(16, 19.5), 4.5);
        break;
    case 3: // Add: a page with a plus
        Page(p, c);
        Plus(p, c.accent, QPointF(22, 23), 6);
        break;
    case 4: // Add Folder: a folder with a plus
        Folder(p, c);
        Plus(p, c.accent, QPointF(20, 19.5), 5);
        break;
    case 5: { // the drop-down arrow of Add Folder
        p.setPen(Qt::NoPen);
        p.setBrush(c.ink);
        p.drawPolygon(QPolygonF({QPointF(10, 13), QPointF(22, 13), QPointF(16, 20)}));
        break;
    }
    case 6: // Extract: a box with an arrow leaving it
        p.setPen(QPen(c.ink, 1.5));
        p.setBrush(c.folder);
        p.drawRect(QRectF(4, 16, 24, 12));
        Arrow(p, c.accent, QPointF(16, 22), QPointF(16, 6));
        break;
    case 7: // Delete: a page with a red cross
        Page(p, c);
        Cross(p, c.danger, QPointF(16.5, 19), 6);
        break;
    default: // the "..." button and anything else: three dots
        p.setPen(Qt::NoPen);
        p.setBrush(c.ink);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(8.0 + 8.0 * i, 16), 2.5, 2.5);
        break;
    }
}

} // namespace

bool ToolbarHasDisabledPicture(int index) {
    return index >= 2 && index <= 7;
}

QPixmap ToolbarPixmap(int index, bool enabled, int size, const QPalette& palette) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    Draw(p, index, ColoursFor(enabled || !ToolbarHasDisabledPicture(index), palette));
    return pixmap;
}

QIcon ToolbarIcon(int index, const QPalette& palette) {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        icon.addPixmap(ToolbarPixmap(index, true, size, palette), QIcon::Normal);
        if (ToolbarHasDisabledPicture(index))
            icon.addPixmap(ToolbarPixmap(index, false, size, palette), QIcon::Disabled);
    }
    return icon;
}

} // namespace manager
