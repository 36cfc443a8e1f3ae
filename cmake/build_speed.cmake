# What makes a cold build faster without changing what is built: the linker, and the headers that
# many files read compiled once per group of targets (CMake's precompiled headers). Switch the
# latter off with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that every file still names what
# it includes.

# lld links the programs and the tests in a fraction of the default linker's time. The Debian
# package keeps the distribution's linker: its hardening flags are checked against that output.
option(TOVELMARK_FAST_LINKER "Link with lld when it is installed (never for the Debian package)" ON)
if(TOVELMARK_FAST_LINKER AND NOT TOVELMARK_DEBIAN_HARDENING)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld TOVELMARK_HAS_LLD)
    if(TOVELMARK_HAS_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# The debug build keeps its debug information in .dwo files beside the objects: the compiler
# writes less into each object and the linker copies none of it (gdb reads the .dwo files). Not
# for the sanitizer build, whose reports read the information from the programs themselves.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TOVELMARK_SANITIZE AND NOT TOVELMARK_FUZZ)
    add_compile_options(-gsplit-dwarf)
endif()

# The dev build compiles the files of each library and program under src/ in groups, each group as
# one file (CMake's unity build, 8 files to a group): the headers they share are read once per group
# instead of once per file, which more than halves what those files cost. Two files of a target
# must then not give an internal function the same name (a call in the later file could bind to
# the other file's function): the test compile.internal_names checks that in every build that
# compiles file by file. The tests are compiled file by file in every build.
option(TOVELMARK_UNITY_BUILD "Compile the files under src/ in groups (the dev build)" OFF)

# clang writes the time stamps of the headers into a precompiled header; without them ccache can
# cache the files that use it (ccache's sloppiness settings in docs/building.md).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# A precompiled header is only used by a compilation with the same code model (-fPIC for the
# libraries the window module links, the default for programs) and the same debug and sanitizer
# flags; definitions that the headers below never read may differ. So one target of each group
# compiles the header and the others of that group reuse it (REUSE_FROM).

# The Qt headers most desktop files read, with the standard headers around them.
set(TOVELMARK_QT_HEADERS
    <QApplication> <QCheckBox> <QCoreApplication> <QDialog> <QDir> <QEvent> <QFile> <QFileDialog>
    <QFileInfo> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QLocale> <QMessageBox>
    <QPainter> <QPointer> <QPushButton> <QScreen> <QSettings> <QString> <QStringList> <QTabWidget>
    <QTableWidget> <QTimer> <QVBoxLayout> <QWidget>
    <algorithm> <cstdint> <functional> <memory> <optional> <string> <string_view> <vector>)

# The command-line parser: header-only, the largest header the programs' main files read. Not
# for their libraries: at -O3 a file that does not use a precompiled header's content still pays
# for loading it (about 2.7 s of CPU time for CLI11 and nlohmann/json together), more than the
# few files that do use it save.
set(TOVELMARK_CLI_HEADERS <CLI/App.hpp> <algorithm> <optional> <string> <string_view> <vector>)
