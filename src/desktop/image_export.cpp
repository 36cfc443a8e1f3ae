#include "desktop/image_export.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSvgGenerator>
#include <QWidget>

#include "platform/safe_file.h"

namespace tovelmark::desktop {

std::optional<QString> SaveWidgetImage(QWidget& widget, const QString& chosen, const QString& title) {
    QString path = chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) path += QStringLiteral(".png");
    const auto failed = [&path] {
        return QStringLiteral("Das Bild konnte nicht nach '%1' geschrieben werden.").arg(path);
    };
    // The picture is made in memory and written as one whole file, so that what lies at the path
    // is only ever replaced by a whole picture, and only when it is a regular file.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(widget.size());
        svg.setViewBox(QRect(QPoint(0, 0), widget.size()));
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg)) return failed();
        widget.render(&painter);
        if (!painter.end()) return failed();
    } else if (!widget.grab().save(&picture, "PNG")) {
        return failed();
    }
    if (picture.data().isEmpty()) return failed();
    const QByteArray& bytes = picture.data();
    if (const std::optional<FileWriteFailure> failure = WriteWholeFile(
            QFile::encodeName(path).toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Existing::Replace)) {
        return QStringLiteral("Das Bild wurde nicht gespeichert: %1.").arg(QString::fromStdString(failure->message));
    }
    return std::nullopt;
}

}  // namespace tovelmark::desktop
