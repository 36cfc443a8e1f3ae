/*
 * Builds the window icon from RGBA bytes compiled into the program, four bytes to a pixel.
 */
#include "desktop/program_icon.h"

#include <QImage>
#include <QPixmap>

#include <cstddef>

#include "desktop/program_icon_pixels.h"

namespace tovelmark::desktop {

QIcon ProgramIcon() {
    static_assert(sizeof(icon_pixels::kRgba) ==
                  4 * static_cast<std::size_t>(icon_pixels::kWidth * icon_pixels::kHeight));
    // The image only borrows the constant array, with rows packed without padding.
    const QImage picture(icon_pixels::kRgba, icon_pixels::kWidth, icon_pixels::kHeight, icon_pixels::kWidth * 4,
                         QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(picture));
}

}  // namespace tovelmark::desktop
