# The Windows build: the core's libraries and their tests, cross-built with
# mingw-w64 and run by CTest through Wine (scripts/wine_test_run.sh).
# The windows come with the Win32 front end; until then only the core:
# the package, the update and the browser's GTK-free store.
set(LAUNCHER_GUI OFF)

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

add_subdirectory(package)
add_subdirectory(update)
add_subdirectory(browser)
if(LAUNCHER_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
