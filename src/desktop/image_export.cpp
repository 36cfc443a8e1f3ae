#include "desktop/image_export.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSvgGenerator>
#include <QWidget>

namespace tovelmark::desktop {

std::optional<QString> SaveWidgetImage(QWidget& widget, const QString& chosen, const QString& title) {
    QString path = chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) path += QStringLiteral(".png");
    const auto failed = [&path] {
        return QStringLiteral("Das Bild konnte nicht nach '%1' geschrieben werden.").arg(path);
    };
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(widget.size());
        svg.setViewBox(QRect(QPoint(0, 0), widget.size()));
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg)) return failed();
        widget.render(&painter);
        if (!painter.end() || QFileInfo(path).size() == 0) return failed();
        return std::nullopt;
    }
    if (!widget.grab().save(path, "PNG")) return failed();
    return std::nullopt;
}

}  // namespace tovelmark::desktop
