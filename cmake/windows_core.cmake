# The Windows build: the core's libraries (the package, the update, the
# browser's GTK-free store, the decisions of the game window, the launcher
# window and the skin), launcher.exe and their tests, cross-built with
# mingw-w64 and run by CTest through Wine (scripts/wine_run.sh).
# launcher.exe runs the start-up checks and the launcher window; the page
# areas are stand-ins until the system's browser control is hosted.
set(LAUNCHER_GUI OFF)
# Resources (launcher.exe's manifest) go through mingw's windres.
enable_language(RC)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(libzip CONFIG REQUIRED)
find_library(MINIZIP_LIBRARY minizip REQUIRED)
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)

add_library(launcher_minizip INTERFACE)
target_link_libraries(launcher_minizip INTERFACE ${MINIZIP_LIBRARY} ZLIB::ZLIB)
add_library(launcher_simpleini INTERFACE)
target_include_directories(launcher_simpleini INTERFACE ${SIMPLEINI_INCLUDE_DIR})
# The toolchain points pkg-config at the cross-built libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# Wide calls everywhere; nothing from windows.h that the core does not use.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# launcher.exe is one file that players download: code nothing calls is left
# out at link time (a tenth of its size).
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)

# The Linux build beside this one: its launcher-pack and sample artwork
# make launcher-demo.exe, and its test driver runs launcher.exe under Wine.
set(LAUNCHER_HOST_BUILD "" CACHE PATH "The Linux build of the same tree")
set(LAUNCHER_DEMO_EXE ${CMAKE_BINARY_DIR}/demo/launcher-demo.exe)
if(NOT LAUNCHER_HOST_BUILD AND LAUNCHER_TESTS)
  message(WARNING "No LAUNCHER_HOST_BUILD: launcher-demo.exe and launcher.exe's tests are left out")
endif()

add_subdirectory(package)
add_subdirectory(update)
add_subdirectory(browser)
add_subdirectory(platform)
add_subdirectory(game)
add_subdirectory(skin)
add_subdirectory(launcher)
add_subdirectory(app)
add_subdirectory(demo)
if(LAUNCHER_BENCH)
  add_subdirectory(bench/win32)
endif()
if(LAUNCHER_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
