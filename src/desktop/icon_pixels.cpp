// Build tool: writes a picture's pixels into a C++ header, so that the program shows its window
// icon without decoding an image file at start (decoding asks Qt's image plugins first, which
// reads the metadata of every one of them before the first window).
//
//     icon_pixels PICTURE HEADER
//
// The pixels are written as RGBA bytes, straight (not premultiplied) alpha, row by row: the
// same bytes on every machine, whatever its byte order.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels PICTURE HEADER\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "icon_pixels: cannot read the picture %s\n", argv[1]);
        return 1;
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QByteArray text;
    text += "// Made by icon_pixels from the window icon's picture while building; not to be edited.\n";
    text += "#pragma once\n\nnamespace tovelmark::desktop::icon_pixels {\n\n";
    text += "inline constexpr int kWidth = " + QByteArray::number(rgba.width()) + ";\n";
    text += "inline constexpr int kHeight = " + QByteArray::number(rgba.height()) + ";\n";
    text += "// RGBA, straight alpha, kWidth * 4 bytes a row.\n";
    text += "alignas(4) inline constexpr unsigned char kRgba[] = {";
    int n = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int i = 0; i < rgba.width() * 4; ++i, ++n) {
            text += (n % 16 == 0 ? "\n    " : " ") + QByteArray::number(row[i]) + ",";
        }
    }
    text += "\n};\n\n}  // namespace tovelmark::desktop::icon_pixels\n";
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
