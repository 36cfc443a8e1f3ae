#include "desktop/window_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <limits>

#include <signal.h>

namespace tovelmark::desktop {

namespace {

constexpr const char* kModuleFile = "tovelmark-windows.so";

// True while the process named in "<module>.building" runs. A marker whose process has ended (a
// build that was killed) or that holds no process number is left alone and ignored.
bool BeingBuilt(const QString& module_path) {
    QFile marker(module_path + QStringLiteral(".building"));
    if (!marker.open(QIODevice::ReadOnly)) return false;
    bool number = false;
    const qlonglong pid = marker.read(32).trimmed().toLongLong(&number);
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QStringList WindowModulePaths(const QString& program_folder) {
    const QDir folder(program_folder);
    return {QDir::cleanPath(folder.filePath(QString::fromLatin1(kModuleFile))),
            QDir::cleanPath(
                folder.filePath(QStringLiteral(TOVELMARK_WINDOW_MODULE_DIR "/") + QString::fromLatin1(kModuleFile)))};
}

LoadedModule LoadWindowModule(const QStringList& paths) {
    for (const QString& path : paths) {
        // A module being linked may be half written: it is not loaded until its build has ended.
        if (BeingBuilt(path)) {
            return {nullptr, QStringLiteral("Die Programmdatei „%1“ wird noch gebaut.").arg(path), true};
        }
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
