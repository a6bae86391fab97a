# Every system library the program uses, found once so that any subsystem can link it.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(JUCE 7.0.5 CONFIG REQUIRED)

pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CLIPPER REQUIRED IMPORTED_TARGET polyclipping)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET egl glesv2)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

# potrace ships no pkg-config file.
find_path(POTRACE_INCLUDE_DIR potracelib.h REQUIRED)
find_library(POTRACE_LIBRARY potrace REQUIRED)
add_library(zandrel_potrace INTERFACE)
target_include_directories(zandrel_potrace INTERFACE ${POTRACE_INCLUDE_DIR})
target_link_libraries(zandrel_potrace INTERFACE ${POTRACE_LIBRARY})
add_library(Zandrel::potrace ALIAS zandrel_potrace)
