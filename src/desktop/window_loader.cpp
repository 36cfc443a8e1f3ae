#include "desktop/window_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tovelmark::desktop {

namespace {

constexpr const char* kModuleFile = "tovelmark-windows.so";

}  // namespace

QStringList WindowModulePaths(const QString& program_folder) {
    const QDir folder(program_folder);
    return {QDir::cleanPath(folder.filePath(QString::fromLatin1(kModuleFile))),
            QDir::cleanPath(
                folder.filePath(QStringLiteral(TOVELMARK_WINDOW_MODULE_DIR "/") + QString::fromLatin1(kModuleFile)))};
}

LoadedModule LoadWindowModule(const QStringList& paths) {
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile()) continue;
        QLibrary library(path);
        // The windows it makes keep its code in use until the program ends.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            return {nullptr, QStringLiteral("Die Programmdatei „%1“ kann nicht geladen werden: %2.")
                                 .arg(path, library.errorString())};
        }
        const auto entry = reinterpret_cast<WindowModuleEntry>(library.resolve(kWindowModuleEntry));
        const WindowModule* module = entry ? entry(kWindowModuleInterface) : nullptr;
        if (!module) {
            return {nullptr,
                    QStringLiteral("Die Programmdatei „%1“ gehört zu einer anderen Version von tovelmark.").arg(path)};
        }
        return {module, {}};
    }
    return {nullptr, QStringLiteral("Die Programmdatei „%1“ fehlt.")
                         .arg(paths.isEmpty() ? QString::fromLatin1(kModuleFile) : paths.back())};
}

}  // namespace tovelmark::desktop
