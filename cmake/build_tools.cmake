# How the tree is compiled and linked fast; none of it changes what is built.

# Links with lld where it is installed: GNU ld takes about ten times as long on executables
# of this size.
find_program(QUENDREL_LLD NAMES ld.lld)
if(QUENDREL_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Repeated builds of unchanged sources in one folder come from ccache where it is installed.
# Paths are taken relative to the source folder, which lets a clone elsewhere share the units
# that use no precompiled header (one records its clone's paths); the precompiled headers are
# passed with -include, the one form ccache can check.
option(QUENDREL_CCACHE "Compile through ccache when it is installed" ON)
find_program(QUENDREL_CCACHE_PROGRAM NAMES ccache)
if(QUENDREL_CCACHE AND QUENDREL_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${QUENDREL_CCACHE_PROGRAM})
endif()

# Headers nearly every unit of a layer parses, compiled once per target. Only headers of the
# system and the toolkit: a change to one of the project's own headers must not rebuild
# units that do not include it.
set(QUENDREL_PCH_CORE
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility>
    <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QObject> <QPointer> <QString> <QStringList> <QTimer> <QColor>
    <qcoro/qcorotask.h>)
set(QUENDREL_PCH_NET ${QUENDREL_PCH_CORE} <QHostAddress> <QSslSocket> <QTcpServer>)
set(QUENDREL_PCH_UI ${QUENDREL_PCH_NET}
    <QAbstractListModel> <QGuiApplication> <QQuickItem> <QQuickWindow> <QVariant>
    <QtQml/qqmlregistration.h>)

# quendrel_precompile(<target> CORE|NET|UI): a layer's library compiles the layer's headers
# once.
function(quendrel_precompile target layer)
    target_precompile_headers(${target} PRIVATE ${QUENDREL_PCH_${layer}})
endfunction()

# quendrel_precompile_like(<target> <library>): a target built against a layer's library (its
# tests, another layer) takes that library's precompiled header instead of compiling its own,
# which would be some 150 MB more on disk for a few seconds less per unit. CMake compiles every
# unit that uses one with -Winvalid-pch, so a header the compiler refuses (a definition it was
# compiled with that differs) fails the build.
function(quendrel_precompile_like target library)
    target_precompile_headers(${target} REUSE_FROM ${library})
endfunction()
