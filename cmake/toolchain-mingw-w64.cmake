# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
# libgcc, libstdc++ and winpthread are linked statically, so each executable
# is one file with nothing beside it. The libraries of the core come from
# scripts/build_windows_deps.sh, in LAUNCHER_WIN64_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT LAUNCHER_WIN64_DEPS)
  if(DEFINED ENV{LAUNCHER_WIN64_DEPS})
    set(LAUNCHER_WIN64_DEPS $ENV{LAUNCHER_WIN64_DEPS})
  else()
    set(LAUNCHER_WIN64_DEPS /opt/launcher-win64-deps)
  endif()
endif()
set(LAUNCHER_WIN64_DEPS ${LAUNCHER_WIN64_DEPS} CACHE PATH "Prefix of the cross-built libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LAUNCHER_WIN64_DEPS)

# The libraries built here come before the few that Debian ships for mingw.
set(CMAKE_FIND_ROOT_PATH ${LAUNCHER_WIN64_DEPS} /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${LAUNCHER_WIN64_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs (and gtest_discover_tests) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run.sh)
