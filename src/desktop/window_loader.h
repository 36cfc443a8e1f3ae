#pragma once

#include <QString>
#include <QStringList>

#include "desktop/window_module.h"

namespace tovelmark::desktop {

// Where the program looks for its window module, in this order: beside the program (the build
// tree), then the installed place relative to it (<prefix>/lib/<arch>/tovelmark/). Never the
// working folder or a folder from the environment.
QStringList WindowModulePaths(const QString& program_folder);

struct LoadedModule {
    const WindowModule* module = nullptr;
    QString problem;  // set when module is null: the German reason, naming the file
    bool being_built = false;  // the problem passes: the module's build is still running
};

// Loads the first of `paths` that exists and asks it for its windows; the module stays loaded
// for the rest of the process. A missing module, one that does not load, or one built for
// another interface gives a problem instead. So does a module whose build still runs: the
// script that starts the program from a fresh clone opens the table window first and builds the
// module behind it; "<module path>.building" names a process that runs until that build ends.
// Nothing is remembered: the next call looks again.
LoadedModule LoadWindowModule(const QStringList& paths);

}  // namespace tovelmark::desktop
