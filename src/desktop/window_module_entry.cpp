// The entry of the window module tovelmark-windows.so, the one symbol it exports.
#include <QtGlobal>

#include <cstring>

#include "desktop/window_module.h"
#include "desktop/windows.h"

extern "C" Q_DECL_EXPORT const tovelmark::desktop::WindowModule* tovelmark_window_module(const char* interface) {
    using namespace tovelmark::desktop;
    if (interface == nullptr || std::strcmp(interface, kWindowModuleInterface) != 0) return nullptr;
    return &ModuleWindows();
}
