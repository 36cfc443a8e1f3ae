/*
 * Saves a widget's picture as SVG or PNG, and settles beforehand which file that will be.
 * ImagePath fixes the final name for both the question and the saving, so the file asked about is
 * the one written. The question is only built and asked here; acting on the answer is left to the
 * caller.
 */
#include "desktop/image_export.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QSvgGenerator>
#include <QWidget>

#include "platform/safe_file.h"

namespace tovelmark::desktop {

QString ImagePath(const QString& chosen) {
    // Only the part after the last dot counts, and lower case serves the comparison alone: "a.PNG"
    // stays as it is, "run.v2" becomes "run.v2.png".
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("svg")) return chosen;
    return chosen + QStringLiteral(".png");
}

std::optional<QString> ImageReplaceQuestion(const QString& chosen) {
    const QString path = ImagePath(chosen);
    if (path == chosen) return std::nullopt;
    const QFileInfo existing(path);
    // The link test is needed besides isFile, which follows a link and is true when its target is
    // a regular file.
    if (existing.isSymLink() || !existing.isFile()) return std::nullopt;
    return QStringLiteral(
               "Das Bild wird als „%1“ gespeichert. Diese Datei existiert bereits.\nSoll sie "
               "überschrieben werden?")
        .arg(path);
}

bool AskReplaceImage(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bild speichern"), question, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> SaveWidgetImage(QWidget& widget, const QString& chosen, const QString& title) {
    const QString path = ImagePath(chosen);
    const auto failed = [&path] {
        return QStringLiteral("Das Bild konnte nicht nach „%1“ geschrieben werden.").arg(path);
    };
    // The picture is made in memory and written as one whole file, so that what lies at the path
    // is only ever replaced by a whole picture, and only when it is a regular file.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        // Size and view box are equal, so one unit in the drawing is one widget pixel.
        svg.setSize(widget.size());
        svg.setViewBox(QRect(QPoint(0, 0), widget.size()));
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg)) return failed();
        widget.render(&painter);
        // The generator completes the document when painting ends, so this must come before the
        // buffer is read.
        if (!painter.end()) return failed();
    } else if (!widget.grab().save(&picture, "PNG")) {
        return failed();
    }
    // An empty result stops here, before it could replace an existing picture with an empty file.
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
